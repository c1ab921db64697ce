#pragma once

// Names the client before any application object exists: the application and organisation
// names (the data folder and the secret store use them), the version and the desktop entry
// that the window belongs to.
void setApplicationIdentity();
