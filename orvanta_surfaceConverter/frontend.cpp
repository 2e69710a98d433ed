#include "orvanta_sdk.h"
