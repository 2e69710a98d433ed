// Device runtime stand-in: implementation.
#include "gpurt/gpurt.h"
