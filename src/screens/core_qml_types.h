#pragma once

#include "core/dialog_service.h"
#include "core/message_bar.h"

#include <QtQml/qqml.h>

// The core layer's observable services as QML sees them; core itself knows nothing of QML.

struct DialogServiceForeign
{
    Q_GADGET
    QML_FOREIGN(DialogService)
    QML_NAMED_ELEMENT(DialogService)
    QML_UNCREATABLE("one per process, made at start-up")
};

struct MessageBarForeign
{
    Q_GADGET
    QML_FOREIGN(MessageBar)
    QML_NAMED_ELEMENT(MessageBar)
    QML_UNCREATABLE("one per process, made at start-up")
};
