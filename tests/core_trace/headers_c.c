/* The public headers compile as plain C. */
#include "orvanta_sdk.h"

int orvaHeadersCompileAsC(void) {
    orvaDeviceSurfaceBufferInfo_t info;
    orvaBinning_t binning;
    binning.mode = ORVA_BINNING_MODE_SUM;
    info.surfaceFmt = 0;
    return (int)sizeof(orvaColorSaturation_t) + (int)info.surfaceFmt + (int)binning.mode;
}
