// Weight generation, vertical passes and the launcher of one plane.
#include "resizeKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/cpudispatch.h"
#include "core/orvaexception.h"
#include "core/streamglobal.h"

// ------------------------------------------------------------ weights

float lanczos3(float x) {
    // Written as a negated range test so that NaN gives 0 as well. The range is half open: -3 is
    // inside, 3 is not.
    if (!(x >= -3.0f && x < 3.0f)) return 0.0f;
    constexpr double pi = 3.14159265358979323846;
    const double a = std::fabs(double(x));
    // At x = 0 the quotient would be 0 / 0, so its limit 1 is used; B below is treated alike.
    // Example: x = 1.5 gives A = -0.212 and B = 0.637, so the weight is about -0.135. Such
    // negative weights are why the passes must clamp their sums.
    const float A = x == 0.0f ? 1.0f : float(std::sin(pi * a) / (pi * a));
    const double t = a / 3.0;
    const double B = t == 0.0 ? 1.0 : std::sin(pi * t) / (pi * t);
    return float(double(A) * B);
}

// Makes the window and the normalized weights of BY output positions per block. Row i gets the
// source range first[i] to end[i] - 1 and its weights at i * taps, the layout that verticalTile
// reads.
template <class T, unsigned BX, unsigned BY, bool Horizontal>
void WeightGeneratorKernel<T, BX, BY, Horizontal>::operator()(const gpurt::BlockIdx& b) const {
    const WeightGeneratorArgs& a = args;
    // The scratch row lies behind 208 other floats of the shared memory and is reused for each ty,
    // so it must be copied out before the next row starts.
    float* w = static_cast<float*>(b.shared) + 16 + 4 * 48;  // 256 weights of the row being made
    for (unsigned ty = 0; ty < BY; ++ty) {
        const int32_t i = int32_t(BY * b.blockIdx.x + ty);
        if (i >= a.dstLen) break;
        // Maps the middle of output position i to source coordinates. Example at scale 0.5 with s
        // = 6: i = 10 has its centre at 21, so first = 15, end = 27 and 12 weights are made.
        const float centre = float(double(i) + 0.5) / a.scale;
        // The lower limit 0 and the upper limit srcLen keep the window inside the image. In the
        // same example, i = 0 has its centre at 1 and keeps only the source rows 0 to 6.
        const int32_t first = std::max(int32_t(double(centre - a.s) + 0.5), 0);
        int32_t end = std::min(int32_t(double(centre + a.s) + 0.5), a.srcLen);
        // A window never holds more than the row's entries (nor the shared
        // row): the plan reserves one tap beyond the widest admitted window.
        const int32_t room = std::min(a.taps, 256);
        if (end - first > room) end = first + room;
        a.first[i] = first;
        a.end[i] = end;
        const int32_t n = end - first;
        // Lane tx makes the weights j = tx, tx + 32, ... and sums them.
        float partial[48] = {};
        // Distance from the centre to the middle of the first source pixel: 15 - 21 + 0.5 = -5.5
        // in the example.
        const float base = (float(first) - centre) + 0.5f;
        // The offset is added in two steps, the multiple of 32 and then the lane, and each step
        // rounds; merging them could change the last bits of a weight. Scaling by f = 0.5 brings
        // the example's distances from -5.5 to 5.5 down to -2.75 to 2.75, within the filter's
        // range.
        for (int32_t j = 0; j < n; ++j) {
            float x = base + float(32 * (j / 32));
            x = x + float(j % 32);
            x = x * a.f;
            w[j] = lanczos3(x);
            partial[j % 32] += w[j];
        }
        // The warp's reduction at distances 16, 8, 4 and 2 (every lane
        // reads before any writes), then lanes 0 and 1.
        for (unsigned d = 16; d >= 2; d /= 2) {
            float next[32];
            for (unsigned t = 0; t < 32; ++t) next[t] = partial[t] + partial[t + d];
            std::memcpy(partial, next, sizeof next);
        }
        const float total = partial[0] + partial[1];
        if (total == 0.0f) continue;
        // Weights that add up to about 1 keep the brightness of a flat area, also where the border
        // has cut the window short.
        const float r = 1.0f / total;
        float* row = a.weights + int64_t(i) * a.taps;
        for (int32_t j = 0; j < n; ++j) row[j] = w[j] * r;
    }
}

// ------------------------------------------------------------ passes

namespace {

template <class Sample, uint32_t Max>
ORVA_BODY_INLINE inline Sample roundSample(float acc) {
    constexpr float top = float(Sample(~Sample(0)));
    const float v = acc + 0.5f;
    uint32_t u;
    // The negated test also sends NaN to 0. Both limits are tested before the conversion because
    // converting an out-of-range float to an integer is undefined in C++.
    if (!(v > 0.0f)) u = 0;
    else if (v >= top) u = uint32_t(Sample(~Sample(0)));
    else u = uint32_t(v);
    return Sample(u < Max ? u : Max);
}

// Output rows r0 .. r0 + rows - 1 of the columns c0 .. c0 + 127 (or
// c0 + cols - 1 when Bounded).
template <class Sample, uint32_t Max, unsigned R, bool Bounded>
ORVA_BODY_INLINE inline void verticalTile(const VerticalPassArgs& a, uint32_t c0, uint32_t cols, uint32_t r0,
                                          uint32_t rows) {
    // Back from words to bytes. Input and output share this one pitch, so both images must be laid
    // out alike.
    const uint64_t pitch = uint64_t(a.pitch) * 4;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(a.input);
    uint8_t* out = reinterpret_cast<uint8_t*>(a.output);
    // With Bounded false the count is a constant that the compiler can unroll; acc always has room
    // for the full 128 columns.
    const uint32_t n = Bounded ? cols : 128;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint32_t row = r0 + r;
        // k runs over source rows while the weights start at 0 for each output row, hence the
        // index k - f below.
        const int32_t f = a.first[row], e = a.end[row];
        const float* w = a.weights + uint64_t(row) * a.taps;
        alignas(64) float acc[128];
        for (uint32_t c = 0; c < 128; ++c) acc[c] = 0.0f;
        for (int32_t k = f; k < e; ++k) {
            const float wk = w[k - f];
            // c0 counts samples, not bytes, so it is added after the cast to Sample.
            const Sample* s = reinterpret_cast<const Sample*>(in + uint64_t(k) * pitch) + c0;
            // Accumulates one source row across all columns at a time. fma rounds once per step,
            // so a separate multiplication and addition could give slightly different sums.
            for (uint32_t c = 0; c < n; ++c) acc[c] = std::fma(wk, float(s[c]), acc[c]);
        }
        Sample* d = reinterpret_cast<Sample*>(out + uint64_t(row) * pitch) + c0;
        for (uint32_t c = 0; c < n; ++c) d[c] = roundSample<Sample, Max>(acc[c]);
    }
}

// The interior tile (bx, by): no bound tests.
template <class Sample, uint32_t Max, unsigned R>
ORVA_BODY_INLINE inline void VerticalResizeKernel_g(const VerticalPassArgs& a, uint32_t bx, uint32_t by) {
    // The caller must launch this only over a grid one tile smaller in both directions, since the
    // full 128 samples and R rows are written without a test.
    verticalTile<Sample, Max, R, false>(a, 128 * bx, 128, R * by, R);
}

// A tile of the last tile column or row, bounded to the image's columns
// and rows; the other tiles return at once.
template <class Sample, uint32_t Max, unsigned PixelSamples, unsigned R>
ORVA_BODY_INLINE inline void VerticalResizeKernel_hv(const VerticalPassArgs& a, const gpurt::Dim3& grid, uint32_t bx,
                                                     uint32_t by) {
    // The edge kernel runs over the full grid, so tiles that the interior kernel has taken must be
    // left out. Example: 300 samples by 50 rows with R = 20 make 3 x 3 tiles; 4 are interior and 5
    // are done here.
    if (bx + 1 < grid.x && by + 1 < grid.y) return;
    const uint32_t n = a.width * PixelSamples;
    const uint32_t c0 = 128 * bx, r0 = R * by;
    if (c0 >= n || r0 >= a.rows) return;
    // In that example the corner tile starts at column 256 and row 40 and handles 44 columns and
    // 10 rows.
    verticalTile<Sample, Max, R, true>(a, c0, std::min<uint32_t>(128, n - c0), r0, std::min<uint32_t>(R, a.rows - r0));
}

}  // namespace

// Edge selects the tile routine at compile time; only the edge variant needs the grid size, to
// tell which tiles lie on the border.
template <class Sample, uint32_t Max, unsigned PixelSamples, unsigned BX, unsigned R, bool Edge>
void VerticalResizeKernel<Sample, Max, PixelSamples, BX, R, Edge>::operator()(const gpurt::BlockIdx& b) const {
    const VerticalPassArgs a = args;
    runForCpuFma([&]() ORVA_BODY_INLINE {
        if constexpr (Edge) VerticalResizeKernel_hv<Sample, Max, PixelSamples, R>(a, b.gridDim, b.blockIdx.x, b.blockIdx.y);
        else VerticalResizeKernel_g<Sample, Max, R>(a, b.blockIdx.x, b.blockIdx.y);
    });
}

// ------------------------------------------------------------ launchers

namespace {

// What differs between the formats.
template <int N>
struct ResizeFormat {
    using Trait = SurfaceTrait<N>;
    // Bytes that one pixel takes in one plane: a single channel when planar, all channels when
    // interleaved.
    static constexpr unsigned E = Trait::planar ? Trait::bytesPerChannel : Trait::bytesPerChannel * Trait::channels;
    // Rows per tile. It sets both the grid height and the kernel's template argument, so the two
    // cannot drift apart.
    static constexpr unsigned R = sizeof(typename Trait::sample_t) == 1 ? 20 : 12;
    // Samples per pixel within a row; the vertical passes treat interleaved channels as further
    // columns.
    static constexpr unsigned PixelSamples = Trait::planar ? 1 : Trait::channels;
    static constexpr bool rgb = N == 5;
};

// Images are addressed in 32-bit words, so their pitches are rounded up: 963 becomes 964.
uint32_t roundUp4(uint64_t n) { return uint32_t((n + 3) / 4 * 4); }

// The grid counts tiles of 128 samples by R rows, though the block shape names only the 128.
template <class Kernel>
void queueVertical(const char* name, gpurt::Dim3 grid, const VerticalPassArgs& args) {
    gpurt::launchPerBlock(gpurt::LaunchConfig{grid, gpurt::Dim3(128), Kernel::sharedBytes, globalStream(), name},
                          Kernel{args});
}

// One block makes four output positions, so the 4 here must equal the kernel's BY. For dstLen 50
// there are 13 blocks, the last with two positions in use.
template <class Kernel>
void queueGenerator(const char* name, const WeightGeneratorArgs& args) {
    gpurt::launchPerBlock(gpurt::LaunchConfig{gpurt::Dim3(divUp(uint32_t(args.dstLen), 4)), gpurt::Dim3(32, 4),
                                              Kernel::sharedBytes, globalStream(), name},
                          Kernel{args});
}

// The generator's arguments of one direction.
WeightGeneratorArgs generatorArgs(const DeviceBuffer<int32_t>& first, const DeviceBuffer<int32_t>& end,
                                  const DeviceBuffer<float>& weights, uint32_t taps, uint32_t srcLen,
                                  uint32_t dstLen, double scale) {
    // When shrinking, the filter is widened by 1 / scale so that it covers all the source pixels
    // that merge. Example: scale 0.5 gives g = 2, f = 0.5, s = 6. When enlarging by 2, g stays 1,
    // so f = 1 and s = 3.
    const double g = std::max(1.0 / scale, 1.0);
    return WeightGeneratorArgs{first.data(), end.data(), weights.data(), int32_t(taps), int32_t(srcLen),
                               int32_t(dstLen), float(scale), float(1.0 / g), float(3.0 * g)};
}

// One direction's weights, unless they were last made for these lengths
// and this scale; the remembered values change only after a launch that
// succeeded.
template <class Kernel>
void makeWeights(const char* name, const char* label, const DeviceBuffer<int32_t>& first,
                 const DeviceBuffer<int32_t>& end, const DeviceBuffer<float>& weights, uint32_t taps, uint32_t srcLen,
                 uint32_t dstLen, double scale, uint32_t& lastSrc, uint32_t& lastDst, double& lastScale) {
    // The weights depend on sizes and scale, not on pixels, so a run of frames of one size makes
    // them once per direction.
    if (srcLen == lastSrc && dstLen == lastDst && scale == lastScale) return;
    queueGenerator<Kernel>(name, generatorArgs(first, end, weights, taps, srcLen, dstLen, scale));
    checkKernelLaunch(label);
    lastSrc = srcLen;
    lastDst = dstLen;
    lastScale = scale;
}

}  // namespace

// Resizes along the rows of whatever image it gets. In the second pass that image is already
// rotated, so its rows are the source's columns and the horizontal tables apply. rows is the
// number of output rows; the input rows come from the windows in the tables.
template <int N>
void launchVerticalResizePass(const ResizePlan& plan, const uint8_t* in, uint8_t* out, uint32_t width,
                              uint32_t rows, uint32_t pitch, bool second) {
    using F = ResizeFormat<N>;
    constexpr unsigned R = F::R;
    const VerticalPassArgs args{reinterpret_cast<const uint32_t*>(in),
                                reinterpret_cast<uint32_t*>(out),
                                width,
                                rows,
                                pitch / 4,
                                second ? plan.horizontalTaps : plan.verticalTaps,
                                (second ? plan.horizontalFirst : plan.verticalFirst).data(),
                                (second ? plan.horizontalEnd : plan.verticalEnd).data(),
                                (second ? plan.horizontalWeights : plan.verticalWeights).data()};
    // From here on the width is counted in samples, so tile borders may fall between the channels
    // of a pixel.
    const uint32_t n = width * F::PixelSamples;
    const uint32_t gx = divUp(n, 128), gy = divUp(rows, R);
    // The interior kernel takes every tile outside the last tile column and
    // row; with a single tile row (a warm-up's few output rows) there is none.
    // Kernel names: first pass 1 (interior) and 2 (edge), second pass 5 and 6.
    if constexpr (F::rgb) {
        // With n up to 128 or a single tile row, one side of the interior grid would be 0. The
        // edge launch below then covers the whole image.
        if (n > 128 && gy > 1)
            queueVertical<ResizeStage1<128, R>>(second ? "ResizeStage5" : "ResizeStage1", gpurt::Dim3(gx - 1, gy - 1),
                                                args);
        queueVertical<ResizeStage2<128, R>>(second ? "ResizeStage6" : "ResizeStage2", gpurt::Dim3(gx, gy), args);
    } else {
        using Tr = typename F::Trait;
        if (n > 128 && gy > 1)
            queueVertical<ResizeStageGray1<Tr, 128, R>>(second ? "ResizeStageGray5" : "ResizeStageGray1",
                                                        gpurt::Dim3(gx - 1, gy - 1), args);
        queueVertical<ResizeStageGray2<Tr, 128, R>>(second ? "ResizeStageGray6" : "ResizeStageGray2",
                                                    gpurt::Dim3(gx, gy), args);
    }
    checkKernelLaunch(second ? "VerticalResizeKernel 2"
                             : (F::rgb ? "VerticalResizeKernel 1" : "VerticalResizeKernel 1 failure"));
}

// Resizes one plane in four steps: vertical pass, rotation, a second vertical pass, and rotation
// into the destination. Example for 1920 x 1080 to 960 x 540: the images in between are 1920 x
// 540, 540 x 1920 and 540 x 960. Each step reads what the one before wrote, so their order is
// fixed.
template <int N>
int launchResizePipeline(ResizePlan& plan, const ResizeImageView& S, const ResizeImageView& D, double scaleX,
                         double scaleY) {
    using F = ResizeFormat<N>;
    constexpr unsigned E = F::E;
    if (!S.data || !D.data) orvaRaise(ORVA_INTERNAL_ERROR, "resizeKernel", 625);
    // The weight tables and intermediate images belong to the plan, so sizes beyond its maxima are
    // refused before anything is launched.
    if (D.width > plan.maxDstWidth || D.height > plan.maxDstHeight) orvaRaise(ORVA_INVALID_SIZE, "resizeKernel", 630);
    // The intermediate images hold at most the maximum source at its pitch.
    if (S.width == 0 || S.height == 0 || D.width == 0 || D.height == 0 || S.width > plan.maxSrcWidth ||
        S.height > plan.maxSrcHeight || S.pitch % 4 != 0 || S.pitch < uint64_t(E) * S.width ||
        S.pitch > roundUp4(uint64_t(E) * plan.maxSrcWidth) || D.pitch % 4 != 0 ||
        D.pitch < uint64_t(E) * D.width)
        orvaRaise(ORVA_INVALID_SIZE, "resizeKernel", 631);
    // A smaller scale than the plan's minimum would need more weights per row than planned. The
    // self-comparisons catch NaN, for which both tests against minScale are false.
    if (plan.minScale > scaleX || plan.minScale > scaleY || !(scaleX == scaleX) || !(scaleY == scaleY))
        orvaRaise(ORVA_INVALID_SIZE, "resizeKernel", 634);
    const uint32_t w = S.width, h = S.height, W = D.width, H = D.height;
    // After the rotation a row holds H pixels, so the second half needs a pitch of its own,
    // independent of S.pitch and D.pitch.
    const uint32_t P2 = roundUp4(uint64_t(E) * H);

    // Vertical weights go from h to H with scaleY. They have a cache of their own in the plan, so
    // changing only the width does not remake them.
    makeWeights<ResizeStage0<float, 32, 4>>("ResizeStage0", "WeightGenerator 1", plan.verticalFirst, plan.verticalEnd,
                                            plan.verticalWeights, plan.verticalTaps, h, H, scaleY, plan.lastSrcHeight,
                                            plan.lastDstHeight, plan.lastScaleY);
    // The output keeps the source's pitch because the width is still w; this is why S.pitch was
    // limited to that of the widest source.
    launchVerticalResizePass<N>(plan, S.data, plan.verticalPassOutput.data(), w, H, S.pitch, false);

    // Rotate90Args takes pitches in words and the size of the image being read, here w by H.
    const Rotate90Args left{plan.verticalPassOutput.data(), S.pitch / 4, plan.rotatedImage.data(), P2 / 4, w, H};
    if constexpr (E == 3) queueRotate90<ResizeStage3<16, 16>>("ResizeStage3", left);
    else queueRotate90<ResizeStageGray3<16, 16, E>>("ResizeStageGray3", left);
    checkKernelLaunch("TransposeKernel 1");

    // The horizontal weights go from w to W with scaleX and have to be queued before the second
    // pass, which reads them.
    makeWeights<ResizeStage4<float, 32, 4>>("ResizeStage4", "WeightGenerator 2", plan.horizontalFirst,
                                            plan.horizontalEnd, plan.horizontalWeights, plan.horizontalTaps, w, W,
                                            scaleX, plan.lastSrcWidth, plan.lastDstWidth, plan.lastScaleX);
    // Here the row length is H and the output has W rows, since the image lies on its side.
    launchVerticalResizePass<N>(plan, plan.rotatedImage.data(), plan.horizontalPassOutput.data(), H, W, P2, true);

    // The second rotation reads H by W and writes straight into the destination at its own pitch.
    const Rotate90Args right{plan.horizontalPassOutput.data(), P2 / 4, D.data, D.pitch / 4, H, W};
    if constexpr (E == 3) queueRotate90<ResizeStage7<16, 16>>("ResizeStage7", right);
    else queueRotate90<ResizeStageGray7<16, 16, E>>("ResizeStageGray7", right);
    checkKernelLaunch("TransposeKernel");
    return 0;
}

#define ORVA_RESIZE_FORMAT(N)                                                                                  \
    template int launchResizePipeline<N>(ResizePlan&, const ResizeImageView&, const ResizeImageView&, double, \
                                         double);                                                              \
    template void launchVerticalResizePass<N>(const ResizePlan&, const uint8_t*, uint8_t*, uint32_t, uint32_t, \
                                              uint32_t, bool);
// The template bodies are visible only in this source file, so a format used elsewhere must be
// instantiated here or the program will not link.
ORVA_RESIZE_FORMAT(0)
ORVA_RESIZE_FORMAT(2)
ORVA_RESIZE_FORMAT(4)
ORVA_RESIZE_FORMAT(5)
ORVA_RESIZE_FORMAT(13)
ORVA_RESIZE_FORMAT(14)
#undef ORVA_RESIZE_FORMAT
