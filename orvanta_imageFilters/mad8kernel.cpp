// 8-bit SAM kernel.
#include "madkernelbody.h"

// The instance Mad8Kernel links against; its saturation value is 255.
template void madRow<uint8_t, int8_t, 8>(const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t, const uint8_t*,
                                         uint32_t, const float*, uint32_t, uint32_t, uint32_t);
