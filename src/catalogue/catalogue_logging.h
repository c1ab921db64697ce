#pragma once

#include <QLoggingCategory>

// The catalogue layer's logging categories. Log text is English; no phone, token or signed
// link is ever written.
Q_DECLARE_LOGGING_CATEGORY(lcCatalogueRefresh) // veltrano.catalogue.refresh
