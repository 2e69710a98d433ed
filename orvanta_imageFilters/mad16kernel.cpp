// SAM kernels of 16-bit containers, with 8-bit or 16-bit black shifts.
#include "madkernelbody.h"

// madkernelcode.h only declares madRow, so the launchers link against the instances emitted here.
// B is the black-shift type; BITS sets the saturation value, 1023 for 10 and 65535 for 16.
#define ORVA_MAD16_INSTANCE(B, BITS)                                                                 \
    template void madRow<uint16_t, B, BITS>(const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t, const uint8_t*, \
                                            uint32_t, const float*, uint32_t, uint32_t, uint32_t);
ORVA_MAD16_INSTANCE(int8_t, 10)
ORVA_MAD16_INSTANCE(int8_t, 12)
ORVA_MAD16_INSTANCE(int8_t, 14)
ORVA_MAD16_INSTANCE(int8_t, 16)
ORVA_MAD16_INSTANCE(int16_t, 10)
ORVA_MAD16_INSTANCE(int16_t, 12)
ORVA_MAD16_INSTANCE(int16_t, 14)
ORVA_MAD16_INSTANCE(int16_t, 16)
#undef ORVA_MAD16_INSTANCE
