#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>

// The mpv options that follow from the media backend's start-up option map (which hardware
// decoder to try and whether absolute seeks are exact) and from the build (whom to trust).
struct MpvStartOptions
{
    // mpv's `hwdec` value: the first preferred decoder this platform has, read back into
    // memory because the software render path draws from system memory; "no" when the
    // preference reaches a software decoder first or names nothing this platform offers.
    QByteArray hwdec = "no";
    // Exact seeks land on the requested position; keyframe seeks land up to a segment early.
    bool exactSeeks = true;
    // The CA certificates (PEM) that media servers are verified against; empty for the
    // system store. Certificates are verified either way.
    QString tlsCaFile;
    // The mpv library, loaded when the first engine opens a source.
    QString library = QStringLiteral("libmpv.so.2");

    static MpvStartOptions fromBackendOptions(const Json &options);
};
