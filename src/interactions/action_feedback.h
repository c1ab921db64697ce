#pragma once

#include <QObject>
#include <QString>

// The outcome of a student's action on a lesson, flashed over the video: a glyph of the
// icon font (by code point) and a message.
struct ActionFeedback
{
    Q_GADGET
    Q_PROPERTY(bool ok MEMBER ok)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(int icon MEMBER icon)
    Q_PROPERTY(bool isError MEMBER isError)
public:
    static constexpr int errorIcon = 0xF712;

    bool ok = false;
    QString message;
    int icon = 0;
    bool isError = false;

    static ActionFeedback done(const QString &message, int icon) { return {true, message, icon, false}; }
    static ActionFeedback failed(const QString &message) { return {false, message, errorIcon, true}; }
    bool operator==(const ActionFeedback &) const = default;
};
Q_DECLARE_METATYPE(ActionFeedback)
