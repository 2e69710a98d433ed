// Histogram tests: frames held as OpenCV matrices, uploaded into source
// surfaces, and reference counts from cv::calcHist.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "common/orva_test_support.h"
#include "orvanta_sdk.h"

namespace histtest {

inline int bitsOf(uint32_t format) { return format == ORVA_I12 ? 12 : format == ORVA_I16 ? 16 : 8; }
inline int matType(uint32_t format) {
    return format == ORVA_RGB8 ? CV_8UC3 : (format == ORVA_I8 ? CV_8UC1 : CV_16UC1);
}

// Random samples below `limit` (all of the format's range when 0).
inline cv::Mat randomFrame(uint32_t format, int width, int height, uint32_t seed, uint32_t limit = 0) {
    cv::Mat m(height, width, matType(format));
    std::mt19937 rng(seed);
    const uint32_t top = limit ? limit : (1u << bitsOf(format));
    std::uniform_int_distribution<uint32_t> d(0, top - 1);
    const int n = width * m.channels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < n; ++x) {
            if (m.depth() == CV_8U)
                m.ptr<uint8_t>(y)[x] = uint8_t(d(rng));
            else
                m.ptr<uint16_t>(y)[x] = uint16_t(d(rng));
        }
    return m;
}

// Ramps and flat runs, with the extreme values and bin edges in them.
inline cv::Mat structuredFrame(uint32_t format, int width, int height) {
    cv::Mat m(height, width, matType(format));
    const uint32_t top = (1u << bitsOf(format)) - 1;
    const int n = width * m.channels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < n; ++x) {
            uint32_t v;
            switch (y % 4) {
                case 0: v = uint32_t(uint64_t(x) * top / std::max(1, n - 1)); break;  // ramp over the range
                case 1: v = (x / 7) % 2 ? top : 0; break;                            // extremes
                case 2: v = uint32_t(y * 31 + x) % (top + 1); break;                  // every value in turn
                default: v = 255 + (x % 3); break;                                   // 255, 256, 257
            }
            if (m.depth() == CV_8U)
                m.ptr<uint8_t>(y)[x] = uint8_t(std::min<uint32_t>(v, 255));
            else
                m.ptr<uint16_t>(y)[x] = uint16_t(v);
        }
    return m;
}

// A surface of the frame's size holding the frame (current size = maximum).
struct Source {
    orvatest::OwnedSurface owned;
    Source(uint32_t format, const cv::Mat& frame)
        : owned(format, uint32_t(frame.cols), uint32_t(frame.rows)) {
        upload(frame);
    }
    void upload(const cv::Mat& frame) {
        if (frame.rows == 0 || frame.cols == 0) return;
        EXPECT_EQ(gpurt::memcpy2D(owned.surface.data(), owned.surface.pitch, frame.data, frame.step,
                                  size_t(frame.cols) * frame.elemSize(), size_t(frame.rows),
                                  gpurt::MemcpyHostToDevice),
                  gpurt::Success);
    }
    orvaDeviceSurfaceBufferHandle_t handle() { return owned.handle(); }
};

// cv::calcHist of one channel of a matrix, `bins` uniform bins over
// [0, 2^bits).
inline std::vector<uint32_t> calcHist(const cv::Mat& m, int channel, int bins, int bits) {
    std::vector<uint32_t> out(size_t(bins), 0);
    if (m.empty()) return out;
    const int channels[] = {channel};
    const int sizes[] = {bins};
    const float range[] = {0.0f, float(1u << bits)};
    const float* ranges[] = {range};
    cv::Mat hist;
    cv::calcHist(&m, 1, channels, cv::Mat(), hist, 1, sizes, ranges, true, false);
    for (int i = 0; i < bins; ++i) out[size_t(i)] = uint32_t(hist.at<float>(i));
    return out;
}

// The single-precision bin rule for the cases where the peers' double bin
// edges differ from it: int(float(bins / 2^bits) * float(v)).
inline std::vector<uint32_t> singlePrecisionHist(const std::vector<uint32_t>& samples, uint32_t bins, int bits) {
    std::vector<uint32_t> out(bins, 0);
    const float f = float(bins) / float(1u << bits);
    for (uint32_t v : samples) ++out[uint32_t(f * float(v))];
    return out;
}

// True when f * v is exact in single precision for every sample, so that
// the peers' edges and the single-precision rule agree.
inline bool singlePrecisionExact(uint32_t bins, int bits) {
    uint32_t odd = bins;
    while (odd && !(odd & 1)) odd >>= 1;
    int oddBits = 0;
    while (odd >> oddBits) ++oddBits;
    return oddBits + bits <= 24;
}

// Counters of the call with guard counters after them.
struct HostResult {
    static constexpr uint32_t kGuard = 0xC0FFEE11u;
    static constexpr size_t kGuards = 64;
    std::vector<uint32_t> counters;
    size_t n;
    explicit HostResult(size_t count) : counters(count + kGuards, kGuard), n(count) {}
    unsigned* data() { return counters.data(); }
    std::vector<uint32_t> run(size_t first, size_t count) const {
        return std::vector<uint32_t>(counters.begin() + long(first), counters.begin() + long(first + count));
    }
    bool guardsIntact() const {
        for (size_t i = n; i < counters.size(); ++i)
            if (counters[i] != kGuard) return false;
        return true;
    }
};

class HistogramTest : public orvatest::DeviceTest {};

}  // namespace histtest
