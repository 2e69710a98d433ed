// CDF 9/7 lifting (the JPEG 2000 irreversible factors), four steps and the
// normalisation by the scale k; windows of 6 rows.
#include "dwt_lifting.h"

namespace dwt_lifting {

// The kernels of one level (template arguments: window width, window height).
template <int WindowWidth, int WindowHeight>
struct kernel_FDWT_CDF97 : ForwardKernel<Cdf97> {
    static_assert(WindowWidth == 64 && WindowHeight == Cdf97::R, "the block's window");
};
template <int WindowWidth, int WindowHeight>
struct kernel_RDWT_CDF97 : InverseKernel<Cdf97> {
    static_assert(WindowWidth == 64 && WindowHeight == Cdf97::R, "the block's window");
};

}  // namespace dwt_lifting

void launchForwardDwtCdf97(float* plane, float* coefficients, int32_t width, int32_t height, int32_t levels) {
    dwt_lifting::forwardLevels<dwt_lifting::kernel_FDWT_CDF97<64, 6>>(plane, coefficients, width, height, levels,
                                                                      forwardDwtScale(), "kernel_FDWT_CDF97");
}

void launchInverseDwtCdf97(float* coefficients, float* plane, int32_t width, int32_t height, int32_t levels) {
    dwt_lifting::inverseLevels<dwt_lifting::kernel_RDWT_CDF97<64, 6>>(coefficients, plane, width, height, levels,
                                                                      inverseDwtScale(), "kernel_RDWT_CDF97");
}
