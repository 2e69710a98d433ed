// What the histogram kernels share: the bin rule, the Bayer channel order,
// and the way a block walks its share of the region.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/streamglobal.h"

// The bin of sample v of a Bits-bit format: the single-precision product
// f * v truncated, f = bins / 2^Bits.  Samples above 2^Bits - 1 (a 12-bit
// format in 16-bit containers) count as 2^Bits - 1, so no bin passes
// bins - 1.
template <uint32_t Bits>
struct HistogramBinRule {
    static constexpr uint32_t maxSample = (1u << Bits) - 1u;
    float f;
    explicit HistogramBinRule(uint32_t bins) : f(static_cast<float>(bins) / static_cast<float>(1u << Bits)) {}
    uint32_t operator()(uint32_t v) const {
        return static_cast<uint32_t>(f * static_cast<float>(std::min(v, maxSample)));
    }
};
// 8-bit sources count 256 bins: f is 1 and the bin is the sample.
template <>
struct HistogramBinRule<8> {
    explicit HistogramBinRule(uint32_t) {}
    uint32_t operator()(uint32_t v) const { return v; }
};

// Channel of each site of a 2 x 2 Bayer cell, [row parity][column parity]:
// R 0, G1 1, B 2, G2 3 with separate greens; R 0, G 1, B 2 without.
template <uint32_t Pattern, bool SeparateGreens>
struct channelsOrderTraits {
    static constexpr uint32_t R = 0, G1 = 1, B = 2, G2 = SeparateGreens ? 3 : 1;
    static constexpr uint32_t channel[2][2] = {
        {Pattern == 1 ? R : Pattern == 2 ? B : G1, Pattern == 1 || Pattern == 2 ? G1 : Pattern == 3 ? B : R},
        {Pattern == 1 || Pattern == 2 ? G2 : Pattern == 3 ? R : B, Pattern == 1 ? B : Pattern == 2 ? R : G2}};
    static constexpr uint32_t channels = SeparateGreens ? 4 : 3;
};

// The linear index of a block in its grid.
inline uint64_t linearBlock(const gpurt::BlockIdx& b) {
    return uint64_t(b.blockIdx.y) * b.gridDim.x + b.blockIdx.x;
}
inline uint64_t gridBlocks(const gpurt::BlockIdx& b) { return uint64_t(b.gridDim.x) * b.gridDim.y; }

// The share of one block: the region's samples in row-major order are cut
// into `blocks` runs of nearly equal length (cuts on multiples of 64
// samples), and run `block` is handed to f as row segments
// f(row, firstColumn, endColumn).  Together the runs hold every sample of
// the region once and nothing outside it.
template <class F>
inline void forEachShareSegment(uint32_t width, uint32_t height, uint64_t block, uint64_t blocks, F&& f) {
    if (width == 0 || height == 0 || blocks == 0) return;
    const uint64_t total = uint64_t(width) * height;
    const auto cut = [&](uint64_t k) -> uint64_t {
        if (k >= blocks) return total;
        return ((total / blocks) * k + (total % blocks) * k / blocks) & ~uint64_t(63);
    };
    uint64_t pos = cut(block);
    const uint64_t end = cut(block + 1);
    while (pos < end) {
        const uint32_t y = static_cast<uint32_t>(pos / width);
        const uint32_t x0 = static_cast<uint32_t>(pos % width);
        const uint32_t x1 = static_cast<uint32_t>(std::min<uint64_t>(width, x0 + (end - pos)));
        f(y, x0, x1);
        pos += x1 - x0;
    }
}

// A sample of a row (8- or 16-bit little-endian containers).
template <class Sample>
inline uint32_t loadSample(const uint8_t* row, uint32_t x) {
    Sample s;
    std::memcpy(&s, row + size_t(x) * sizeof(Sample), sizeof(Sample));
    return s;
}

// What every partial kernel gets: where to write its set, the region (the
// address of its top-left sample, its size, the pitch in bytes) and bins.
struct HistogramPartialArgs {
    uint32_t* partials;
    const uint8_t* region;
    uint32_t width, pitch, height;
    uint32_t bins;
};

// One channel counted into four sub-histograms `bins` counters apart (four
// independent chains of increments), samples x0 .. x1 - 1 of a row.
template <class Sample, class Rule>
inline void countRunOneChannel(const uint8_t* row, uint32_t x0, uint32_t x1, uint32_t* h, uint32_t bins,
                               const Rule& bin) {
    uint32_t* const h1 = h + bins;
    uint32_t* const h2 = h1 + bins;
    uint32_t* const h3 = h2 + bins;
    uint32_t x = x0;
    for (; x + 4 <= x1; x += 4) {
        ++h[bin(loadSample<Sample>(row, x))];
        ++h1[bin(loadSample<Sample>(row, x + 1))];
        ++h2[bin(loadSample<Sample>(row, x + 2))];
        ++h3[bin(loadSample<Sample>(row, x + 3))];
    }
    for (; x < x1; ++x) ++h[bin(loadSample<Sample>(row, x))];
}

// The one-channel partial kernel (gray 8, 12 and 16 bits): block 16 x 16;
// the shared memory holds sharedCounters counters (8 sub-histograms of
// `bins`), of which the block uses four.  Each block writes its set of
// `bins` counters at partials[block * bins].
template <class Sample, uint32_t Bits>
struct HistogramOneChannelKernel : HistogramPartialArgs {
    uint32_t sharedCounters;

    void operator()(const gpurt::BlockIdx& b) const {
        constexpr uint32_t copies = 4;
        uint32_t* h = static_cast<uint32_t*>(b.shared);
        std::fill(h, h + size_t(copies) * bins, 0u);
        const HistogramBinRule<Bits> bin(bins);
        const uint64_t block = linearBlock(b);
        forEachShareSegment(width, height, block, gridBlocks(b), [&](uint32_t y, uint32_t x0, uint32_t x1) {
            countRunOneChannel<Sample>(region + size_t(y) * pitch, x0, x1, h, bins, bin);
        });
        uint32_t* out = partials + block * bins;
        for (uint32_t i = 0; i < bins; ++i) out[i] = h[i] + h[bins + i] + h[2 * bins + i] + h[3 * bins + i];
    }
};
using Histogram8b1C = HistogramOneChannelKernel<uint8_t, 8>;
template <uint32_t Bits>
using Histogram16b1C = HistogramOneChannelKernel<uint16_t, Bits>;

// The Bayer partial kernel: block 32 x 4; the shared memory holds
// Order::channels histograms of `bins` counters; each block writes them,
// channel after channel, at partials[block * setStride].  The region starts
// on a whole 2 x 2 cell, so the parities of a sample's region row and column
// are those of the pattern.
template <class Sample, uint32_t Bits, class Order>
struct HistogramBayerKernel : HistogramPartialArgs {
    uint32_t setStride;

    void operator()(const gpurt::BlockIdx& b) const {
        constexpr uint32_t ch = Order::channels;
        uint32_t* h = static_cast<uint32_t*>(b.shared);
        std::fill(h, h + size_t(ch) * bins, 0u);
        const HistogramBinRule<Bits> bin(bins);
        const uint64_t block = linearBlock(b);
        forEachShareSegment(width, height, block, gridBlocks(b), [&](uint32_t y, uint32_t x0, uint32_t x1) {
            const uint8_t* row = region + size_t(y) * pitch;
            uint32_t* const he = h + Order::channel[y & 1][0] * bins;  // even columns
            uint32_t* const ho = h + Order::channel[y & 1][1] * bins;  // odd columns
            uint32_t x = x0;
            if (x & 1) ++ho[bin(loadSample<Sample>(row, x++))];
            for (; x + 2 <= x1; x += 2) {
                ++he[bin(loadSample<Sample>(row, x))];
                ++ho[bin(loadSample<Sample>(row, x + 1))];
            }
            if (x < x1) ++he[bin(loadSample<Sample>(row, x))];
        });
        uint32_t* out = partials + block * setStride;
        std::copy(h, h + size_t(ch) * bins, out);
    }
};
// The channel count (3 or 4) comes with the order.
template <class Order, uint32_t Bits>
using Histogram16bBayer = HistogramBayerKernel<uint16_t, Bits, Order>;
template <class Order>
using Histogram8bBayer = HistogramBayerKernel<uint8_t, 8, Order>;

// Calls launch(channelsOrderTraits<pattern, separateGreens>{}) for a
// pattern 1 to 4; returns false for any other pattern.
template <class Launch>
bool dispatchBayerOrder(uint32_t pattern, bool separateGreens, Launch&& launch) {
    switch (pattern) {
        case 1: separateGreens ? launch(channelsOrderTraits<1, true>{}) : launch(channelsOrderTraits<1, false>{}); return true;
        case 2: separateGreens ? launch(channelsOrderTraits<2, true>{}) : launch(channelsOrderTraits<2, false>{}); return true;
        case 3: separateGreens ? launch(channelsOrderTraits<3, true>{}) : launch(channelsOrderTraits<3, false>{}); return true;
        case 4: separateGreens ? launch(channelsOrderTraits<4, true>{}) : launch(channelsOrderTraits<4, false>{}); return true;
        default: return false;
    }
}
