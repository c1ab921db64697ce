#pragma once

#include "catalogue/catalogue_store.h"
#include "catalogue/class_learning_holder.h"
#include "catalogue/policy_holder.h"
#include "catalogue/watermark_policy.h"
#include "catalogue/watermark_text_source.h"

#include <QtQml/qqml.h>

// The catalogue layer's types as QML sees them, so that views declare typed properties of
// them; the catalogue itself knows nothing of QML. The holders are made once at start-up.

struct CatalogueStoreForeign
{
    Q_GADGET
    QML_FOREIGN(CatalogueStore)
    QML_NAMED_ELEMENT(CatalogueStore)
    QML_UNCREATABLE("one per process, made at start-up")
};

struct ClassLearningHolderForeign
{
    Q_GADGET
    QML_FOREIGN(ClassLearningHolder)
    QML_NAMED_ELEMENT(ClassLearningHolder)
    QML_UNCREATABLE("one per process, made at start-up")
};

struct PolicyHolderForeign
{
    Q_GADGET
    QML_FOREIGN(PolicyHolder)
    QML_NAMED_ELEMENT(PolicyHolder)
    QML_UNCREATABLE("one per process, made at start-up")
};

struct WatermarkPolicyForeign
{
    Q_GADGET
    QML_FOREIGN(WatermarkPolicy)
    QML_VALUE_TYPE(watermarkPolicy)
};

struct WatermarkTextSourceForeign
{
    Q_GADGET
    QML_FOREIGN(WatermarkTextSource)
    QML_NAMED_ELEMENT(WatermarkTextSource)
    QML_UNCREATABLE("one per process, made at start-up")
};
