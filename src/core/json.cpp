#include "core/json.h"

#include "core/core_logging.h"

QString toQString(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string toStdString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

QString textForm(const Json &value)
{
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    if (!isTextual(value) && !value.is_null())
        return {};
    return toQString(value.dump());
}

bool isTextual(const Json &value)
{
    return value.is_string() || value.is_number() || value.is_boolean();
}

QString textOf(const Json &object, const char *key, const QString &fallback)
{
    if (!object.is_object())
        return fallback;
    const auto it = object.find(key);
    if (it == object.end() || !isTextual(*it))
        return fallback;
    return textForm(*it);
}

bool isTrue(const Json &object, const char *key)
{
    if (!object.is_object())
        return false;
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

QStringList keysOf(const Json &object)
{
    QStringList keys;
    if (object.is_object()) {
        // Explicit iterators: GCC 12 miscompiles items() proxies in optimised builds.
        for (auto it = object.begin(); it != object.end(); ++it)
            keys.append(toQString(it.key()));
    }
    return keys;
}

namespace {

// True when no array or object in the text is nested deeper than maxJsonDepth. One pass
// over the bytes, brackets inside strings skipped; the parser judges everything else.
bool nestsWithinLimit(const QByteArray &bytes)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxJsonDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace

std::optional<Json> parseJson(const QByteArray &bytes)
{
    if (!nestsWithinLimit(bytes)) {
        qCWarning(lcJson) << "refused JSON nested deeper than" << maxJsonDepth << "levels";
        return std::nullopt;
    }
    // nlohmann rejects malformed UTF-8 inside strings; bytes outside strings are
    // syntax errors anyway, so one parse covers both checks.
    Json value = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QByteArray dumpJson(const Json &value)
{
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}
