/*
 * Defines the logging category that catalogue refreshes write their failures to.
 */
#include "catalogue/catalogue_logging.h"

Q_LOGGING_CATEGORY(lcCatalogueRefresh, "veltrano.catalogue.refresh")
