// The vector rows of the colour-matrix and bad-pixel kernels against their
// scalar rows (the baseline forced through the processor dispatch): the
// same bytes for widths around every step size, rows starting at every
// alignment, tolerance tables of every shape, with guard bytes around each
// destination row.
#include <cmath>
#include <limits>

#include "correction_references.h"
#include "cpudispatch.h"
#include "orvanta_imageFilters/badpixelcorrectionkernels.h"
#include "orvanta_imageFilters/basecolorcorrectionkernelcode.h"

namespace {

class VectorPathsTest : public orvatest::DeviceTest {};

struct BaselineForced {
    BaselineForced() { forceBaselineCpu(true); }
    ~BaselineForced() { forceBaselineCpu(false); }
};

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;

// Rows of `rowBytes` bytes at `pitch`, the first row `offset` bytes into
// the buffer; everything else is guard.
struct Rows {
    size_t offset, rowBytes, pitch, height;
    std::vector<uint8_t> bytes;
    Rows(size_t offset_, size_t rowBytes_, size_t pitch_, size_t height_)
        : offset(offset_), rowBytes(rowBytes_), pitch(pitch_), height(height_),
          bytes(offset_ + pitch_ * height_ + kGuardBytes, kGuard) {}
    uint8_t* data() { return bytes.data() + offset; }
    // Guard bytes outside the rows left as they were.
    bool guardsKept() const {
        for (size_t i = 0; i < bytes.size(); ++i) {
            const bool inside = i >= offset && (i - offset) / pitch < height && (i - offset) % pitch < rowBytes;
            if (!inside && bytes[i] != kGuard) return false;
        }
        return true;
    }
};

// The buffer base itself 64-byte aligned, so that the offsets name the
// alignment of the rows.
struct Aligned {
    std::vector<uint8_t> store;
    uint8_t* base;
    explicit Aligned(size_t bytes) : store(bytes + 64) {
        base = store.data() + ((64 - reinterpret_cast<uintptr_t>(store.data()) % 64) % 64);
    }
};

void fillRandom(uint8_t* p, size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(rng());
}

struct MatrixCase {
    const char* what;
    float m[12];
    int32_t white[3];
};

// Runs the RGB8 colour matrix on w x h with the destination rows offset
// bytes off a 64-byte boundary, on the dispatched and the baseline rows.
void expectRgb8Agrees(const MatrixCase& c, uint32_t w, uint32_t h, uint32_t offset) {
    SCOPED_TRACE(testing::Message() << c.what << ", " << w << " x " << h << ", offset " << offset);
    const uint32_t pitch = (3 * w + 7) / 4 * 4 + 4 + 32 * (offset % 2);
    std::vector<uint8_t> src(size_t(pitch) * h);  // exactly the rows: a read past them is a fault
    fillRandom(src.data(), src.size(), w * 7 + h);
    const size_t bytes = offset + size_t(pitch) * h + kGuardBytes;
    Aligned vectorOut(bytes), scalarOut(bytes);
    for (Aligned* a : {&vectorOut, &scalarOut}) std::fill(a->base, a->base + bytes, kGuard);
    const uint8_t* s[3] = {src.data(), nullptr, nullptr};
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<BaselineForced> forced(pass ? new BaselineForced : nullptr);
        uint8_t* d[3] = {(pass ? scalarOut : vectorOut).base + offset, nullptr, nullptr};
        GPUColorCorrection<ORVA_RGB8>(s, pitch, d, pitch, w, h, c.m, c.white);
        ASSERT_EQ(gpurt::deviceSynchronize(), gpurt::Success);
    }
    EXPECT_TRUE(std::equal(vectorOut.base, vectorOut.base + bytes, scalarOut.base));
    // Outside each row's whole groups of four pixels (inside the pitch) the
    // destination is untouched.
    const size_t rowBytes = 3 * std::min<size_t>(pitch / 3, (w + 3) / 4 * 4);
    size_t outside = 0;
    for (size_t i = 0; i < bytes; ++i) {
        const bool inside = i >= offset && (i - offset) / pitch < h && (i - offset) % pitch < rowBytes;
        if (!inside && vectorOut.base[i] != kGuard) ++outside;
    }
    EXPECT_EQ(outside, 0u);
}

const MatrixCase kMatrices[] = {
    {"mixed gains and offsets, clipping white levels",
     {1.37f, -0.21f, 0.113f, -4.5f, 0.07f, 0.93f, 0.31f, 7.25f, -0.05f, 0.42f, 1.18f, 0.75f},
     {200, -1, 30}},
    {"sums far outside the integers", {3e9f, 0, 0, 0, 0, -2e10f, 1, 0, 0, 0, 1, -1e12f}, {255, 255, 255}},
    {"a NaN and an infinite entry",
     {std::numeric_limits<float>::quiet_NaN(), 1, 0, 0, 0, 1, 0, std::numeric_limits<float>::infinity(), 0, 0, 1, 0},
     {255, 256, 0}},
};

TEST_F(VectorPathsTest, Rgb8ColourMatrixRowsAgreeWithTheScalarRows) {
    if (!cpuHasAvx2Fma()) GTEST_SKIP() << "no AVX2 and FMA on this processor: only the scalar rows run";
    const uint32_t widths[] = {1, 9, 10, 33, 34, 35, 43, 66, 67, 100, 131, 257};
    for (const MatrixCase& c : kMatrices)
        for (uint32_t w : widths)
            for (uint32_t offset : {0u, 1u, 8u, 21u, 32u}) expectRgb8Agrees(c, w, 3, offset);
}

TEST_F(VectorPathsTest, Rgb8ColourMatrixOfALargeFrameAgreesWithTheScalarRows) {
    // Large enough for the stores that bypass the caches.
    if (!cpuHasAvx2Fma()) GTEST_SKIP() << "no AVX2 and FMA on this processor: only the scalar rows run";
    expectRgb8Agrees(kMatrices[0], 2501, 2300, 8);
}

// A raw frame of the given container with hot and dead samples and, for
// containers wider than the format, some samples with bits above it.
template <class T>
void fillRaw(T* p, size_t pitchSamples, uint32_t w, uint32_t h, uint32_t bits, uint32_t seed) {
    std::mt19937 rng(seed);
    const uint32_t full = (1u << bits) - 1;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w + 3 && x < pitchSamples; ++x) {
            uint32_t v = rng() % (full + 1);
            const uint32_t r = rng() % 9;
            if (r == 0) v = full;
            else if (r == 1) v = 0;
            else if (r == 2) v = v / 8;
            if (sizeof(T) == 2 && bits < 16 && rng() % 5 == 0) v |= 0xF000;
            p[size_t(y) * pitchSamples + x] = T(v);
        }
}

struct TableCase {
    const char* what;
    std::vector<float> runs;  // pairs of (first index, value)
};

std::vector<float> tableOf(const TableCase& c) {
    std::vector<float> t(256, 0.0f);
    for (size_t k = 0; k < c.runs.size(); k += 2)
        std::fill(t.begin() + size_t(c.runs[k]), t.end(), c.runs[k + 1]);
    return t;
}

const TableCase kTables[] = {
    {"the filter's table", {0, 0.7f, 16, 0.2f, 64, 0.1f}},
    {"one entry", {0, 0.15f}},
    {"four runs, negative and above one", {0, -0.3f, 1, 1.5f, 200, 0.05f, 255, 0.4f}},
    {"above one, zero and negative zero", {0, 1.5f, 90, 0.0f, 128, -0.0f, 250, 3.0f}},
    {"a NaN run and an infinite one", {0, 0.2f, 100, std::numeric_limits<float>::quiet_NaN(), 180,
                                       std::numeric_limits<float>::infinity()}},
    {"more runs than the vector rows take", {0, 0.1f, 10, 0.2f, 20, 0.3f, 30, 0.4f, 40, 0.5f}},
};

// format: 0 for the 8-bit kernel, else a 16-bit container format; pattern
// 0 (gray) only for 16 bits.
void expectBadPixelAgrees(uint32_t format, uint32_t pattern, const TableCase& table, uint32_t w, uint32_t h,
                          uint32_t offset) {
    SCOPED_TRACE(testing::Message() << "format " << format << ", pattern " << pattern << ", " << table.what << ", "
                                    << w << " x " << h << ", offset " << offset);
    const size_t size = format == ORVA_I8 ? 1 : 2;
    const uint32_t bits = format == ORVA_I8 ? 8 : surfaceBitsPerChannel(format);
    const uint32_t pitch = uint32_t((size * w + 3) / 4 * 4 + 8 + 64 * (offset % 2));
    std::vector<uint8_t> src(size_t(pitch) * h);  // exactly the rows: a read past them is a fault
    if (size == 1) fillRaw(src.data(), pitch, w, h, bits, w * 5 + h + pattern);
    else fillRaw(reinterpret_cast<uint16_t*>(src.data()), pitch / 2, w, h, bits, w * 5 + h + pattern);
    const std::vector<float> t = tableOf(table);
    Rows vectorOut(offset, size * w, pitch, h), scalarOut(offset, size * w, pitch, h);
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<BaselineForced> forced(pass ? new BaselineForced : nullptr);
        uint8_t* d = (pass ? scalarOut : vectorOut).data();
        if (format == ORVA_I8)
            launchBadPixelCorrection8(src.data(), pitch, d, pitch, w, h, pattern, t.data());
        else if (pattern != 0)
            launchBadPixelCorrectionBayer16(format, src.data(), pitch, d, pitch, w, h, pattern, t.data());
        else
            launchBadPixelCorrectionGray16(format, src.data(), pitch, d, pitch, w, h, t.data());
        ASSERT_EQ(gpurt::deviceSynchronize(), gpurt::Success);
    }
    EXPECT_EQ(vectorOut.bytes, scalarOut.bytes);
    EXPECT_TRUE(vectorOut.guardsKept());
}

TEST_F(VectorPathsTest, BadPixelRowsAgreeWithTheScalarRows) {
    if (!cpuHasAvx2Fma()) GTEST_SKIP() << "no AVX2 and FMA on this processor: only the scalar rows run";
    const uint32_t sizes[][2] = {{1, 1}, {5, 3}, {17, 5}, {20, 6}, {21, 2}, {36, 7}, {37, 5}, {69, 9}, {131, 6}, {300, 5}};
    for (uint32_t format : {uint32_t(ORVA_I8), uint32_t(ORVA_I10), uint32_t(ORVA_I12), uint32_t(ORVA_I14),
                            uint32_t(ORVA_I16)})
        for (uint32_t pattern : {0u, 1u, 2u, 3u, 4u}) {
            if (format == ORVA_I8 && pattern == 0) continue;
            for (const TableCase& table : kTables)
                for (const auto& sz : sizes)
                    for (uint32_t offset : {0u, 2u}) expectBadPixelAgrees(format, pattern, table, sz[0], sz[1], offset);
        }
}

}  // namespace
