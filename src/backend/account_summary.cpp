/*
 * Replaces the published value and emits changed only when it differs.
 */
#include "backend/account_summary.h"

void AccountSummary::publish(Value value)
{
    if (value == m_value)
        return;
    m_value = std::move(value);
    emit changed();
}
