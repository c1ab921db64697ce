#pragma once

#include "security/security_guard.h"

#include <QtQml/qqml.h>

// The security layer's guard as QML sees it; the layer itself knows nothing of QML.

struct SecurityGuardForeign
{
    Q_GADGET
    QML_FOREIGN(SecurityGuard)
    QML_NAMED_ELEMENT(SecurityGuard)
    QML_UNCREATABLE("one per process, made at start-up")
};
