#pragma once

#include "core/clipboard.h"

// Remembers what was copied.
class FakeClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override { this->text = text; }
    QString text;
};
