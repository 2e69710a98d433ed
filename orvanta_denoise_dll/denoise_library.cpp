// The wavelet-denoise library.  It links the device runtime only and never
// the main library.
#include "orvanta_denoise.h"
