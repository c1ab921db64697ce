#pragma once

// Makes every accessible Qt Quick item report "disabled" while it is not enabled, and tell
// assistive tools when that changes; a field in password mode keeps its name (the item's
// `accessibleName` property). Qt Quick 6.4 derives an item's accessible state from
// its Accessible properties only, so a disabled button read as usable. Call once, before
// the first window.
void installAccessibleItems();
