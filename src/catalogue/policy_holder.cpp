/*
 * Stores the new policy before emitting changed, so a listener that reads it gets the new one.
 */
#include "catalogue/policy_holder.h"

void PolicyHolder::replace(WatermarkPolicy policy)
{
    m_policy = std::move(policy);
    emit changed();
}

void PolicyHolder::applyBootstrap(const Json &watermarkPolicy)
{
    if (watermarkPolicy.is_object())
        replace(parseWatermarkPolicy(watermarkPolicy));
}
