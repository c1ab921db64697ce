#pragma once

#include <QString>

// The system clipboard, as far as the client uses it: it only ever puts text there.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString &text) = 0;
};
