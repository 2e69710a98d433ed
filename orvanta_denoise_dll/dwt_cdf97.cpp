// CDF 9/7 lifting (the JPEG 2000 irreversible factors), four steps and the
// normalisation by the scale k; windows of 6 rows.
#include "dwt_lifting.h"

void launchForwardDwtCdf97(float* plane, float* coefficients, int32_t width, int32_t height, int32_t levels) {
    dwt_lifting::forwardLevels<dwt_lifting::Cdf97>(plane, coefficients, width, height, levels, forwardDwtScale(),
                                                   "kernel_FDWT_CDF97");
}

void launchInverseDwtCdf97(float* coefficients, float* plane, int32_t width, int32_t height, int32_t levels) {
    dwt_lifting::inverseLevels<dwt_lifting::Cdf97>(coefficients, plane, width, height, levels, inverseDwtScale(),
                                                   "kernel_RDWT_CDF97");
}
