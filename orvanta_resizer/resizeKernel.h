// The resize pipeline of one image plane: Lanczos-3 weight generation, the
// vertical passes (the horizontal direction is a vertical pass on the
// image rotated by 90 degrees) and the rotations between them.
#pragma once

#include <cstdint>

#include "core/surfaceformat.h"
#include "orvanta_affine/rotate90.h"
#include "resizeplan.h"

// One plane of an image as the launcher takes it.
struct ResizeImageView {
    uint32_t width;
    uint32_t height;
    uint32_t pitch;  // bytes
    uint8_t* data;   // device address of the first pixel
};

// ------------------------------------------------------------ weights

struct WeightGeneratorArgs {
    int32_t* first;  // first source index of each destination index
    int32_t* end;    // one past the last
    float* weights;  // taps entries a destination index
    int32_t taps;
    int32_t srcLen;
    int32_t dstLen;
    float scale;  // destination / source length
    float f;      // 1 / max(1 / scale, 1): the kernel's compression
    float s;      // 3 max(1 / scale, 1): the window's half width
};

// The Lanczos-3 kernel: sinc(x) sinc(x / 3) on [-3, 3), 0 elsewhere (and
// for NaN); the sines in double precision.
float lanczos3(float x);

// Block of BX x BY threads: destination indices BY bx ... BY bx + BY - 1.
template <class T, unsigned BX, unsigned BY, bool Horizontal>
struct WeightGeneratorKernel {
    static_assert(BX == 32 && BY == 4, "one warp per destination index, four a block");
    // 4 first and 4 end values, 4 x 48 partial sums, 4 x 256 weights.
    static constexpr size_t sharedBytes = 4 * 4 + 4 * 4 + 4 * 48 * 4 + 4 * 256 * 4;
    WeightGeneratorArgs args;
    void operator()(const gpurt::BlockIdx& b) const;
};
template <class T, unsigned BX, unsigned BY>
using ResizeStage0 = WeightGeneratorKernel<T, BX, BY, false>;
template <class T, unsigned BX, unsigned BY>
using ResizeStage4 = WeightGeneratorKernel<T, BX, BY, true>;

// ------------------------------------------------------------ passes

struct VerticalPassArgs {
    const uint32_t* input;
    uint32_t* output;
    uint32_t width;  // pixels of a row
    uint32_t rows;   // output rows
    uint32_t pitch;  // words, input and output alike
    uint32_t taps;
    const int32_t* first;
    const int32_t* end;
    const float* weights;
};

// Output rows R by ... R by + R - 1 of the columns (samples) 128 bx ...
// 128 bx + 127: each the sum, in increasing source row, of weight x sample
// as f32 fused multiply-adds, + 0.5, truncated and saturated to the sample
// type and to Max.  Edge: the blocks of the last tile column or row only,
// bounded to the columns and rows of the image; the other blocks return.
// PixelSamples: samples a pixel (3 for RGB8, whose channels are columns).
template <class Sample, uint32_t Max, unsigned PixelSamples, unsigned BX, unsigned R, bool Edge>
struct VerticalResizeKernel {
    static_assert(BX == 128, "blocks of 128 threads");
    // R rows of 128 samples, R first and R end values, R x R weights.
    static constexpr size_t sharedBytes = R * 128 * sizeof(Sample) + 2 * R * 4 + R * R * 4;
    VerticalPassArgs args;
    void operator()(const gpurt::BlockIdx& b) const;
};

template <class Tr, unsigned BX, unsigned R>
using ResizeStageGray1 = VerticalResizeKernel<typename Tr::sample_t, Tr::maxValue, 1, BX, R, false>;
template <class Tr, unsigned BX, unsigned R>
using ResizeStageGray2 = VerticalResizeKernel<typename Tr::sample_t, Tr::maxValue, 1, BX, R, true>;
template <class Tr, unsigned BX, unsigned R>
using ResizeStageGray5 = ResizeStageGray1<Tr, BX, R>;
template <class Tr, unsigned BX, unsigned R>
using ResizeStageGray6 = ResizeStageGray2<Tr, BX, R>;
template <unsigned BX, unsigned R>
using ResizeStage1 = VerticalResizeKernel<uint8_t, 255, 3, BX, R, false>;
template <unsigned BX, unsigned R>
using ResizeStage2 = VerticalResizeKernel<uint8_t, 255, 3, BX, R, true>;
template <unsigned BX, unsigned R>
using ResizeStage5 = ResizeStage1<BX, R>;
template <unsigned BX, unsigned R>
using ResizeStage6 = ResizeStage2<BX, R>;

// The rotations between the passes: the geometry's 90-degree routines.
template <unsigned BX, unsigned BY, unsigned E>
using ResizeStageGray3 = Rotate90Kernel<E, false, BX, BY, false>;
template <unsigned BX, unsigned BY, unsigned E>
using ResizeStageGray7 = Rotate90Kernel<E, true, BX, BY, false>;
template <unsigned BX, unsigned BY>
using ResizeStage3 = Rotate90Kernel<3, false, BX, BY, false>;
template <unsigned BX, unsigned BY>
using ResizeStage7 = Rotate90Kernel<3, true, BX, BY, false>;

// ------------------------------------------------------------ launchers

// One plane: S (w x h) resized into D (W x H).  scaleX = W / w and scaleY
// = H / h for a transform.  Refusals (no trace line): an address 0 (14,
// resizeKernel 625); W or H above the plan's maximum (9, 630); a source
// the plan's images cannot hold or without pixels (9, 631); a scale below
// the plan's minScale (9, 634).  Weights are generated for a direction
// whose lengths or scale differ from those of its last generation.  A
// launch failure traces the step's label and raises 14.  Queues the work
// on the calling thread's stream and waits for nothing.  Returns 0.
template <int N>
int launchResizePipeline(ResizePlan& plan, const ResizeImageView& src, const ResizeImageView& dst, double scaleX,
                         double scaleY);

// One vertical pass of the format N: in (width x inRows) to out (width x
// rows), one pitch (bytes), with one direction's tables.  Second: the
// pass over the rotated image (its label).  Checked with the pass's label.
template <int N>
void launchVerticalResizePass(const ResizePlan& plan, const uint8_t* in, uint8_t* out, uint32_t width,
                              uint32_t rows, uint32_t pitch, bool second);
