#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

// The wire and file value type: keeps key order and tells integers from reals.
using Json = nlohmann::ordered_json;

QString toQString(const std::string &text);
std::string toStdString(const QString &text);

// The value's text form as the protocol reads it: a string as it is, null as "null",
// booleans as "true"/"false", numbers in their shortest form. An array or an object is no
// text: it gives a null QString, which every reader takes as an absent value.
QString textForm(const Json &value);

// True for the values that have a text form: strings, numbers and booleans.
bool isTextual(const Json &value);

// The text form of object[key], or `fallback` when the key is missing or null or holds an
// array or an object.
QString textOf(const Json &object, const char *key, const QString &fallback = {});

// True only for the JSON boolean true stored under key.
bool isTrue(const Json &object, const char *key);

// The keys of an object in their order; empty for anything else.
QStringList keysOf(const Json &object);

// Arrays and objects nested deeper than this are refused by parseJson: no message of the
// protocol or file of the client comes close, and deep values would exhaust the stack of
// any recursive walk (copying, dumping, comparing).
inline constexpr int maxJsonDepth = 64;

// Parses UTF-8 bytes; nullopt for malformed UTF-8, invalid JSON or nesting deeper than
// maxJsonDepth.
std::optional<Json> parseJson(const QByteArray &bytes);
QByteArray dumpJson(const Json &value);
