/* The public header of the denoise library compiles as plain C. */
#include "orvanta_denoise.h"

int orvaDenoiseHeaderRecordBytes(void) {
    denoise_parameters_t p;
    denoise_static_parameters_t s;
    s.thresholdFunction = ORVA_THRESHOLD_FUNCTION_GARROTE;
    s.wavelet = ORVA_WAVELET_CDF53;
    p.levels = 0;
    return (int)sizeof p + (int)sizeof s + p.levels + (s.wavelet - 1) + (s.thresholdFunction - 3);
}
