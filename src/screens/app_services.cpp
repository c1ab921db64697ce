#include "screens/app_services.h"
