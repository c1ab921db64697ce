#pragma once

// Prepares the Quick UI before the first engine is created: the controls style, accessible
// states that follow the items' enabled state, and the font fallbacks that make Chinese
// text render in one face on Linux desktops.
void prepareUi();
