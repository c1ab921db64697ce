/*
 * Reads values from JSON whose fields may be missing or of an unexpected type, answering with a
 * fallback, zero or an empty list. fieldOf() and objectOf() return references into the caller's
 * JSON or to a shared static value, so lookups can be chained, but a result must not outlive that
 * JSON. The text readers go through cleanText(); the number readers take JSON numbers directly and
 * parse the text form of other values.
 */
#include "core/tolerant_readers.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

const Json &nullJson()
{
    static const Json null;
    return null;
}

const Json &emptyObject()
{
    static const Json empty = Json::object();
    return empty;
}

std::optional<double> parseReal(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Casting a double beyond the 64-bit range is undefined in C++, so such values are pinned to the
// ends first: 1e19 gives the maximum, while -2.7 simply becomes -2.
qint64 truncateToInt64(double value)
{
    if (!std::isfinite(value))
        return 0;
    constexpr double limit = 9.2e18; // inside the 64-bit range with room for rounding
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(value));
}

} // namespace

const Json &fieldOf(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullJson();
    const auto it = object.find(key);
    return it == object.end() ? nullJson() : *it;
}

const Json &objectOf(const Json &object, const char *key)
{
    const Json &value = fieldOf(object, key);
    return value.is_object() ? value : emptyObject();
}

QString cleanText(const Json &value, const QString &fallback)
{
    // Caught first because textForm() would turn null into the word "null".
    if (value.is_null())
        return fallback;
    QString text = textForm(value);
    // Removed before trimming, so that spaces next to a NUL at either end go too.
    if (text.contains(QChar(u'\0')))
        text.remove(QChar(u'\0'));
    text = text.trimmed();
    return text.isEmpty() ? fallback : text;
}

// Blank text counts as missing, so a later source can still supply the value; order sets the
// priority.
QString firstText(std::initializer_list<TextSource> sources, const QString &fallback)
{
    for (const TextSource &source : sources) {
        QString text = cleanText(fieldOf(source.object, source.key));
        if (!text.isEmpty())
            return text;
    }
    return fallback;
}

qint64 readInt(const Json &value)
{
    if (value.is_number_integer()) {
        // nlohmann counts unsigned values as integers too; those above the signed maximum are
        // pinned to it instead of wrapping to negative numbers.
        if (value.is_number_unsigned()) {
            const auto unsignedValue = value.get<std::uint64_t>();
            return unsignedValue > std::uint64_t(std::numeric_limits<qint64>::max())
                ? std::numeric_limits<qint64>::max()
                : qint64(unsignedValue);
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float())
        return truncateToInt64(value.get<double>());
    if (value.is_null())
        return 0;
    bool ok = false;
    // The whole text must be a decimal integer: " 42 " gives 42, but "4.5" gives 0, although the
    // JSON number 4.5 gives 4 above.
    const qint64 parsed = textForm(value).trimmed().toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

double readNumber(const Json &value)
{
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? number : 0.0;
    }
    if (value.is_null())
        return 0.0;
    return parseReal(textForm(value)).value_or(0.0);
}

// Tells a real zero from the 0.0 that readNumber() gives for unreadable values: "0" passes, "abc",
// booleans and null do not.
bool holdsNumber(const Json &value)
{
    if (value.is_number())
        return true;
    return value.is_string() && parseReal(textForm(value)).has_value();
}

QStringList readTextList(const Json &value)
{
    QStringList texts;
    if (value.is_array()) {
        // Elements are not split: "a, b" stays one entry here, but as a plain string it becomes
        // two below.
        for (const Json &element : value) {
            QString text = cleanText(element);
            if (!text.isEmpty())
                texts.append(std::move(text));
        }
        return texts;
    }
    static const QRegularExpression separators(QStringLiteral("[,，/、\\s]+"));
    const QStringList pieces = cleanText(value).split(separators, Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        QString text = piece.trimmed();
        if (!text.isEmpty())
            texts.append(std::move(text));
    }
    return texts;
}

// Case and outer spaces are ignored, so " Offline " matches; an empty or unknown status does not
// count as withdrawn.
bool isWithdrawnStatus(const QString &status)
{
    const QString word = status.trimmed().toLower();
    return word == QLatin1String("offline") || word == QLatin1String("deleted");
}
