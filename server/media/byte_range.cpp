/*
 * Turns a Range header into the bytes to send. Input it cannot use falls back to the whole file, a
 * well-formed range that covers no byte is unsatisfiable, and the rest is cut to the file's end.
 */
#include "server/media/byte_range.h"

#include <optional>

namespace server {

namespace {

// A run of decimal digits that fits in qint64; nullopt for anything else (signs, blanks).
std::optional<qint64> digits(const QByteArray &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // toLongLong alone would also accept signs and blanks; after this loop it can fail only on
    // overflow.
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

ByteRange whole(qint64 fileSize)
{
    // For an empty file last is -1, so length() gives 0.
    return {ByteRange::Kind::Whole, 0, fileSize - 1};
}

} // namespace

ByteRange ByteRange::fromHeader(const QByteArray &header, qint64 fileSize)
{
    const QByteArray value = header.trimmed();
    const QByteArray prefix = QByteArrayLiteral("bytes=");
    if (!value.startsWith(prefix) || value.contains(','))
        return whole(fileSize);
    const QByteArray range = value.mid(prefix.size()).trimmed();
    const qsizetype dash = range.indexOf('-');
    if (dash < 0)
        return whole(fileSize);
    const QByteArray firstText = range.left(dash).trimmed();
    const QByteArray lastText = range.mid(dash + 1).trimmed();

    if (firstText.isEmpty()) { // suffix: the last n bytes
        const std::optional<qint64> suffix = digits(lastText);
        if (!suffix)
            return whole(fileSize);
        if (*suffix == 0 || fileSize == 0)
            return {Kind::Unsatisfiable};
        // Of 1000 bytes, "-200" gives 800 to 999, and "-5000" is cut to 0 to 999.
        return {Kind::Partial, qMax<qint64>(0, fileSize - *suffix), fileSize - 1};
    }

    const std::optional<qint64> first = digits(firstText);
    const std::optional<qint64> last = lastText.isEmpty() ? std::optional<qint64>(fileSize - 1)
                                                          : digits(lastText);
    // The order is checked only for a last byte that was sent. With 1000 bytes, "1000-" implies
    // last 999, below first, yet it must reach the 416 case below instead of counting as
    // malformed.
    if (!first || !last || (!lastText.isEmpty() && *last < *first))
        return whole(fileSize);
    if (*first >= fileSize)
        return {Kind::Unsatisfiable};
    // Of 1000 bytes, "500-5000" gives 500 to 999.
    return {Kind::Partial, *first, qMin(*last, fileSize - 1)};
}

} // namespace server
