#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>
#include <initializer_list>

// Tolerant readers for loosely typed backend objects. None of them fails: absent, null or
// mistyped values fall back to a default.

// object[key], or a null value when object is not an object or has no such key.
const Json &fieldOf(const Json &object, const char *key);

// object[key] when it is a JSON object, else an empty object.
const Json &objectOf(const Json &object, const char *key);

// The value's text form with NUL characters removed and surrounding white space trimmed;
// `fallback` for an absent or null value or when nothing is left.
QString cleanText(const Json &value, const QString &fallback = {});

// The first non-empty cleaned text of the given (object, key) pairs, else `fallback`.
struct TextSource
{
    const Json &object;
    const char *key;
};
QString firstText(std::initializer_list<TextSource> sources, const QString &fallback = {});

// An integer as it is, a real truncated toward zero, else the text form read as a decimal
// integer, else 0.
qint64 readInt(const Json &value);

// A number as a real, else the text form read as a real, else 0. Non-finite results read
// as 0 so that callers never compute with infinities.
double readNumber(const Json &value);

// True when the value is a number or a text that reads completely as a real.
bool holdsNumber(const Json &value);

// A list gives the cleaned texts of its elements; anything else is one text split at runs
// of ASCII comma, full-width comma, slash, ideographic comma and white space. Empty pieces
// are dropped.
QStringList readTextList(const Json &value);

// True when the trimmed, lower-cased status word is "offline" or "deleted".
bool isWithdrawnStatus(const QString &status);
