// Multi-level two-dimensional wavelet transforms of dense float planes
// (CDF 5/3 and CDF 9/7 lifting) and the geometry of their subbands.
//
// One level of a w x h input writes its four bands back to back from the
// start of the output: LL (ceil(w/2) x ceil(h/2)), HL (floor(w/2) x
// ceil(h/2)), LH (ceil(w/2) x floor(h/2)), HH (floor(w/2) x floor(h/2)),
// each dense with its own width as row stride.  The next level transforms
// the LL band and writes its bands over the place of that band.
#pragma once

#include <cstdint>
#include <vector>

// The scale k passed to the CDF 9/7 kernels (1.0 at load).  Library-wide;
// the dispatcher sets both to 1.0 before every image.
float forwardDwtScale();
float inverseDwtScale();
void setDwtScales(float forward, float inverse);

// Forward: plane (w x h, used as scratch: afterwards it holds the last LL
// band copied back into it) into coefficients.  levels <= 1 runs one level.
// Every level after the first waits for the per-thread stream; a failing
// copy or wait raises 13.
void launchForwardDwtCdf53(float* plane, float* coefficients, int32_t width, int32_t height, int32_t levels);
void launchForwardDwtCdf97(float* plane, float* coefficients, int32_t width, int32_t height, int32_t levels);
// Inverse: coefficients (their LL place used as scratch) back into plane,
// coarsest level first.
void launchInverseDwtCdf53(float* coefficients, float* plane, int32_t width, int32_t height, int32_t levels);
void launchInverseDwtCdf97(float* coefficients, float* plane, int32_t width, int32_t height, int32_t levels);

// The block rows a level of height h is walked in: steps windows of R rows
// per block, grid (ceil(w / 64), ceil(h / (R * steps))), with up to 15
// block rows of at least 32 rows (one for a plane of fewer than 64 rows).
struct DwtGrid {
    uint32_t steps, gridX, gridY;
};
DwtGrid dwtGrid(int32_t width, int32_t height, int32_t windowRows);

// Band sizes of the levels of a transform.  For level index j (0 = the
// finest, input cw x ch): W[3j] = W[3j+2] = floor(cw/2) (HL and HH width),
// W[3j+1] = ceil(cw/2) (LL and LH width); H[3j] = H[3j+1] = floor(ch/2) (HH
// and LH height), H[3j+2] = ceil(ch/2) (LL and HL height); W[3n], H[3n]:
// the last LL band.
struct SubbandLayout {
    int32_t levels;
    int32_t width;
    std::vector<int32_t> W, H;  // 3 * levels + 1 entries each
    SubbandLayout(int32_t levels, int32_t width, int32_t height);
};

// A band in the quadrant picture of its level's input.
struct SubbandRect {
    int32_t x0, x1, y0, y1;
    int32_t width() const { return x1 - x0; }
    int32_t height() const { return y1 - y0; }
    int64_t area() const { return int64_t(width()) * height(); }
};

// Band type 0 LL (of the last level), 1 HL, 2 LH, 3 HH of level a (1 = the
// finest); any other type gives an empty rectangle.
SubbandRect subbandRect(const SubbandLayout& layout, int32_t level, int32_t type);
