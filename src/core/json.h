#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

// The wire and file value type: keeps key order and tells integers from reals.
using Json = nlohmann::ordered_json;

QString toQString(const std::string &text);
std::string toStdString(const QString &text);

// The value's text form as the protocol reads it: a string as it is, null as "null",
// booleans as "true"/"false", numbers in their shortest form, arrays and objects as JSON.
QString textForm(const Json &value);

// The text form of object[key], or `fallback` when the key is missing or null.
QString textOf(const Json &object, const char *key, const QString &fallback = {});

// True only for the JSON boolean true stored under key.
bool isTrue(const Json &object, const char *key);

// The keys of an object in their order; empty for anything else.
QStringList keysOf(const Json &object);

// Parses UTF-8 bytes; nullopt for malformed UTF-8 or invalid JSON.
std::optional<Json> parseJson(const QByteArray &bytes);
QByteArray dumpJson(const Json &value);
