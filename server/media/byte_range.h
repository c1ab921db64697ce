#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace server {

// The part of a file that a request's Range header asks for. Only one range in bytes is
// served; any other or malformed header is ignored (the whole file is sent), as HTTP allows.
struct ByteRange
{
    enum class Kind {
        Whole,         // no usable Range header: 200 with the whole file
        Partial,       // 206 with bytes first..last
        Unsatisfiable, // 416: the range starts beyond the end
    };

    Kind kind = Kind::Whole;
    qint64 first = 0;
    qint64 last = -1; // inclusive

    qint64 length() const { return last - first + 1; }

    // Reads "bytes=a-b", "bytes=a-" and "bytes=-n" against a file of fileSize bytes.
    static ByteRange fromHeader(const QByteArray &header, qint64 fileSize);
};

} // namespace server
