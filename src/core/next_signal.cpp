/*
 * Lets the first call through and swallows later ones.
 */
#include "core/next_signal.h"

void SignalRelay::fire()
{
    if (m_fired)
        return;
    // Set before emitting, so a slot that calls fire() again has no effect.
    m_fired = true;
    emit fired();
}
