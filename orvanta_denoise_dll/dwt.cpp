// The scale variables, the level grid, the level copy and the subband
// geometry of the wavelet transforms.
#include "dwt.h"

#include <atomic>

#include "copies.h"
#include "denoiselaunch.h"

namespace {
std::atomic<float> gForwardScale{1.0f};
std::atomic<float> gInverseScale{1.0f};
}  // namespace

float forwardDwtScale() { return gForwardScale.load(std::memory_order_relaxed); }
float inverseDwtScale() { return gInverseScale.load(std::memory_order_relaxed); }
// Each store is atomic by itself but the pair is not: another thread may read one new and one old
// value between them.
void setDwtScales(float forward, float inverse) {
    gForwardScale.store(forward, std::memory_order_relaxed);
    gInverseScale.store(inverse, std::memory_order_relaxed);
}

// With R = 6 a height of 1080 gives steps = 12 (1169 / 90), hence 72 rows a block and 15 block
// rows; a width of 1920 gives 30 blocks across.
DwtGrid dwtGrid(int32_t width, int32_t height, int32_t windowRows) {
    const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    const uint32_t r = static_cast<uint32_t>(windowRows);
    // At most 15 block rows, each walking down its strip in `steps` windows.
    const uint32_t steps = (h + 15 * r - 1) / (15 * r);
    return DwtGrid{steps, (w + 63) / 64, (h + r * steps - 1) / (r * steps)};
}

void copyLevel(float* dst, const float* src, int64_t count) {
    copyAsync<float>(dst, src, static_cast<uint64_t>(count), gpurt::MemcpyDeviceToDevice);
    synchronizeGlobalStream();
}

// Sizes halve rounding up, as in the level loops of the transforms, so the two must change
// together. For 13 x 10 and two levels W is 6, 7, 6, 3, 4, 3, 4 and H is 5, 5, 5, 2, 2, 3, 3.
SubbandLayout::SubbandLayout(int32_t n, int32_t w, int32_t h)
    : levels(n), width(w), W(size_t(3) * size_t(n) + 1), H(size_t(3) * size_t(n) + 1) {
    int32_t cw = w, ch = h;
    for (int32_t j = 0; j < n; ++j) {
        W[3 * j] = cw / 2;
        W[3 * j + 1] = (cw + 1) / 2;
        W[3 * j + 2] = cw / 2;
        H[3 * j] = ch / 2;
        H[3 * j + 1] = ch / 2;
        H[3 * j + 2] = (ch + 1) / 2;
        cw = (cw + 1) / 2;
        ch = (ch + 1) / 2;
    }
    W[3 * n] = cw;
    H[3 * n] = ch;
}

SubbandRect subbandRect(const SubbandLayout& l, int32_t a, int32_t type) {
    const int32_t b = 3 * a;
    if (a < 1 || a > l.levels) {
        // In this branch a can equal levels only when the layout has no levels; W[0] and H[0] are
        // then the whole plane.
        if (type == 0 && a == l.levels) return SubbandRect{0, l.W[size_t(b)], 0, l.H[size_t(b)]};
        return SubbandRect{0, 0, 0, 0};
    }
    const auto W = [&](int32_t i) { return l.W[size_t(i)]; };
    const auto H = [&](int32_t i) { return l.H[size_t(i)]; };
    switch (type) {
        case 0: return SubbandRect{0, W(b), 0, H(b)};
        case 1: return SubbandRect{W(b - 2), W(b - 2) + W(b - 1), 0, H(b - 1)};
        case 2: return SubbandRect{0, W(b - 2), H(b - 1), H(b - 1) + H(b - 2)};
        // HH starts where the low bands end in both directions: for 13 x 10, level 1 spans x from
        // 7 to 13 and y from 5 to 10.
        case 3: return SubbandRect{W(b - 2), W(b - 2) + W(b - 3), H(b - 1), H(b - 1) + H(b - 3)};
        default: return SubbandRect{0, 0, 0, 0};
    }
}
