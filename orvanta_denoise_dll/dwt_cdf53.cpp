// CDF 5/3 lifting: predict d = x_odd - 0.5 (left + right), update
// s = x_even + 0.25 (d_left + d_right + 2.0); windows of 8 rows.
#include "dwt_lifting.h"

void launchForwardDwtCdf53(float* plane, float* coefficients, int32_t width, int32_t height, int32_t levels) {
    dwt_lifting::forwardLevels<dwt_lifting::Cdf53>(plane, coefficients, width, height, levels, 1.0f,
                                                   "kernel_FDWT_CDF53");
}

void launchInverseDwtCdf53(float* coefficients, float* plane, int32_t width, int32_t height, int32_t levels) {
    dwt_lifting::inverseLevels<dwt_lifting::Cdf53>(coefficients, plane, width, height, levels, 1.0f,
                                                   "kernel_RDWT_CDF53");
}
