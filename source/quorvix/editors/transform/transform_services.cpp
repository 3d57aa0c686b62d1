/* The table of services from subsystems built later; empty until their owners fill it. */
#include "transform_services.h"

TransServiceHooks TRANS_service_hooks = {};
