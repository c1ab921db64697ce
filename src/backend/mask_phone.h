#pragma once

#include <QString>

// The phone as screens and reports show it: with 7 or more digits, the first 3 digits,
// "****" and the last 4 digits (separators and other characters dropped); otherwise
// "未绑定" for an empty text, short texts unchanged, else 2 characters, "****", 2 characters.
QString maskPhone(const QString &text);
