#pragma once

#include "catalogue/watermark_policy.h"

#include <QObject>

// The one current watermark policy of the process. Starts as the built-in policy, is
// replaced by the bootstrap and by the owner's console; never stored on disk.
class PolicyHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(WatermarkPolicy policy READ policy NOTIFY changed)
public:
    using QObject::QObject;

    WatermarkPolicy policy() const { return m_policy; }
    // Replaces the current policy and tells every listener.
    void replace(WatermarkPolicy policy);
    // The bootstrap's watermarkPolicy member: an object replaces the current policy,
    // anything else (missing included) keeps it.
    void applyBootstrap(const Json &watermarkPolicy);

signals:
    void changed();

private:
    WatermarkPolicy m_policy;
};
