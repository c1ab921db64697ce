#pragma once

#include "core/clipboard.h"

// The desktop clipboard of the running GUI application.
class SystemClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override;
};
