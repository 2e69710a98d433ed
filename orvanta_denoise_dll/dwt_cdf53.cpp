// CDF 5/3 lifting: predict d = x_odd - 0.5 (left + right), update
// s = x_even + 0.25 (d_left + d_right + 2.0); windows of 8 rows.
#include "dwt_lifting.h"

namespace dwt_lifting {

// The kernels of one level (template arguments: window width, window height).
template <int WindowWidth, int WindowHeight>
struct kernel_FDWT_CDF53 : ForwardKernel<Cdf53> {
    static_assert(WindowWidth == 64 && WindowHeight == Cdf53::R, "the block's window");
};
template <int WindowWidth, int WindowHeight>
struct kernel_RDWT_CDF53 : InverseKernel<Cdf53> {
    static_assert(WindowWidth == 64 && WindowHeight == Cdf53::R, "the block's window");
};

}  // namespace dwt_lifting

void launchForwardDwtCdf53(float* plane, float* coefficients, int32_t width, int32_t height, int32_t levels) {
    dwt_lifting::forwardLevels<dwt_lifting::kernel_FDWT_CDF53<64, 8>>(plane, coefficients, width, height, levels,
                                                                      1.0f, "kernel_FDWT_CDF53");
}

void launchInverseDwtCdf53(float* coefficients, float* plane, int32_t width, int32_t height, int32_t levels) {
    dwt_lifting::inverseLevels<dwt_lifting::kernel_RDWT_CDF53<64, 8>>(coefficients, plane, width, height, levels,
                                                                      1.0f, "kernel_RDWT_CDF53");
}
