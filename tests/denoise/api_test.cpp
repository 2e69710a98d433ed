// The denoise component through its exported calls: creation and its
// refusals, zero-threshold round trips, the whole-image and Bayer-plane
// transforms, the memory plan and the trace lines.
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "denoise_fixture.h"
#include "denoisetrace.h"
#include "dispatcher.h"
#include "orvanta_denoise.h"
#include "orvanta_sdk.h"
#include "trace.h"

using orvatest::OwnedSurface;

// C linkage has to match the definition this name resolves to, as a C++ declaration would look for
// a mangled symbol. DenoiseHeaderTest compares the result with the record sizes.
extern "C" int orvaDenoiseHeaderRecordBytes(void);

namespace {

class DenoiseApiTest : public orvatest::DeviceTest {};

// Builds the neutral parameter set the tests start from. Value initialisation leaves the
// thresholds at 0, and the gains and per-level entries become 1, so a test turns shrinking on by
// setting threshold[] alone, and turns off the details of a plane through its gain. The level
// count is stored unchecked, because the refusal tests pass -1 and 12 through here.
denoise_parameters_t zeroParameters(int levels) {
    denoise_parameters_t p{};
    p.levels = levels;
    for (int k = 0; k < 3; ++k) p.gain[k] = 1.0f;
    // Fills the whole table, including rows beyond p.levels, so a test may raise the level count
    // afterwards without touching the table.
    for (auto& row : p.thresholdsPerLevel)
        for (float& f : row) f = 1.0f;
    return p;
}

// Fills a surface's planes (all rows up to the maximum size) with random
// samples of its bit depth.
void fillRandom(OwnedSurface& s, uint32_t seed) {
    // The standard fixes the sequence of mt19937 for a given seed, so a failing case can be
    // repeated with the same samples.
    std::mt19937 rng(seed);
    const uint32_t bits = surfaceBitsPerChannel(s.surface.surfaceFmt);
    const uint64_t bytes = s.surface.imageBytes();
    std::vector<uint8_t> host(bytes);
    if (bits <= 8) {
        for (auto& b : host) b = uint8_t(rng());
    } else {
        auto* p = reinterpret_cast<uint16_t*>(host.data());
        // The mask keeps samples inside the range of the format: 10 bits give 0x3FF, 12 bits 0xFFF
        // and 16 bits 0xFFFF. The shift is undefined for 32 bits, so surfaces with 32-bit channels
        // must not be passed here.
        for (uint64_t i = 0; i < bytes / 2; ++i) p[i] = uint16_t(rng() & ((1u << bits) - 1));
    }
    // ASSERT_EQ returns from the function it stands in, which is why this helper returns void. A
    // failed copy ends only the helper; the calling test records the failure and goes on.
    ASSERT_EQ(gpurt::memcpy(s.surface.data(), host.data(), bytes, gpurt::MemcpyHostToDevice), gpurt::Success);
}

// The image bytes of a surface at its current size: every row's samples,
// without the bytes between width and pitch, for every plane.
std::vector<uint8_t> imageOf(const orvaDeviceSurfaceBuffer& s) {
    const uint32_t f = s.surfaceFmt;
    // A row of a planar surface holds one channel, an interleaved row holds all of them. At width
    // 37, RGB8 gives 37 * 1 * 3 = 111 bytes and RGB12_PLANAR gives 37 * 2 = 74.
    const uint64_t rowBytes = uint64_t(s.width) * surfaceBytesPerChannel(f) * (surfaceIsPlanar(f) ? 1 : s.channels);
    // Planes are spaced by the maximum size, not the current one, so the start of the second and
    // third plane does not move when a surface is set to a smaller height.
    const uint64_t planeBytes = uint64_t(s.maxPitch) * s.maxHeight;
    const std::vector<uint8_t> all = orvatest::readDevice(s.data(), s.imageBytes());
    std::vector<uint8_t> out;
    for (uint32_t plane = 0; plane < (surfaceIsPlanar(f) ? 3u : 1u); ++plane)
        for (uint32_t y = 0; y < s.height; ++y) {
            const uint8_t* row = all.data() + plane * planeBytes + uint64_t(y) * s.pitch;
            out.insert(out.end(), row, row + rowBytes);
        }
    return out;
}

// Ties a denoise handle to a scope. The constructor stores the result of the creation in status
// instead of asserting it, so each test checks it before using handle or dst. The source surface
// should be declared before the component, so that it is destroyed after it. A copy would destroy
// the same handle twice, and the second call would report an invalid handle.
struct Component {
    orvaDenoiseHandle_t handle = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    orvaStatus_t status;
    Component(OwnedSurface& src, int32_t wavelet, int32_t function = ORVA_THRESHOLD_FUNCTION_SOFT) {
        denoise_static_parameters_t sp{function, wavelet};
        // The maximum size passed is the source's own, because creation refuses a maximum width
        // that differs from it.
        status = orvaDenoiseCreate(&handle, orvaSurfaceFormat_t(src.surface.surfaceFmt), &sp, src.surface.maxWidth,
                                   src.surface.maxHeight, src.handle(), &dst);
    }
    ~Component() {
        // After a refused creation there is no component to destroy, and handle is still null.
        if (status == ORVA_OK) {
            // A destructor cannot use the ASSERT macros, which return from the function, so a
            // failed destroy is recorded with EXPECT.
            EXPECT_EQ(orvaDenoiseDestroy(handle), ORVA_OK);
        }
    }
};

}  // namespace

TEST_F(DenoiseApiTest, ZeroThresholdRoundTripsReturnTheInput) {
    const uint32_t formats[] = {ORVA_I8, ORVA_I10, ORVA_I12, ORVA_I16, ORVA_RGB8, ORVA_BGR8, ORVA_CrCbY8,
                                ORVA_RGB12_PLANAR, ORVA_RGB16_PLANAR};
    for (uint32_t format : formats)
        for (int32_t wavelet : {ORVA_WAVELET_CDF97, ORVA_WAVELET_CDF53})
            for (int levels : {0, 1, 5}) {
                SCOPED_TRACE("format " + std::to_string(format) + ", wavelet " + std::to_string(wavelet) + ", " +
                             std::to_string(levels) + " levels");
                // Both sides are odd, so the halves are unequal from the first level on: 37 splits
                // into 19 and 18, 23 into 12 and 11.
                OwnedSurface src(format, 37, 23);
                fillRandom(src, format * 7 + uint32_t(levels));
                Component c(src, wavelet);
                ASSERT_EQ(c.status, ORVA_OK);
                denoise_parameters_t p = zeroParameters(levels);
                ASSERT_EQ(orvaDenoiseTransform(c.handle, &p, 37, 23), ORVA_OK);
                ASSERT_EQ(gpurt::streamSynchronize(gpurt::streamPerThread), gpurt::Success);
                // The comparison is exact, also for 16-bit samples: the forward and inverse
                // transforms may only leave errors that disappear when the result is rounded back
                // to integers. Zero levels must give the same result as one or five.
                EXPECT_EQ(imageOf(*c.dst), imageOf(src.surface));
            }
}

TEST_F(DenoiseApiTest, ShrinkingRemovesNoiseFromAFlatImage) {
    // A flat 12-bit grey image with noise of amplitude 8: soft shrinking
    // with threshold 40 brings every sample close to the level again.
    OwnedSurface src(ORVA_I12, 64, 48);
    // One entry for each 16-bit sample of the full pitch, so the host buffer can be copied in one
    // piece, row padding included.
    std::vector<uint16_t> host(size_t(src.surface.maxPitch / 2) * 48);
    std::mt19937 rng(3);
    // rng() % 17 lies in 0 to 16, so the samples run from 1992 to 2008.
    for (auto& v : host) v = uint16_t(2000 + int(rng() % 17) - 8);
    ASSERT_EQ(gpurt::memcpy(src.surface.data(), host.data(), host.size() * 2, gpurt::MemcpyHostToDevice),
              gpurt::Success);
    for (int32_t wavelet : {ORVA_WAVELET_CDF97, ORVA_WAVELET_CDF53}) {
        Component c(src, wavelet);
        ASSERT_EQ(c.status, ORVA_OK);
        denoise_parameters_t p = zeroParameters(4);
        // A grey image has a single plane, so only the first threshold is set; the other two stay
        // 0.
        p.threshold[0] = 40.0f;
        ASSERT_EQ(orvaDenoiseTransform(c.handle, &p, 64, 48), ORVA_OK);
        const std::vector<uint8_t> out = imageOf(*c.dst);
        const auto* o = reinterpret_cast<const uint16_t*>(out.data());
        // The input strays from the level by up to 8, the output may stray by 3 at most. This
        // separates real shrinking from a plain round trip, which would return the noise
        // unchanged.
        for (size_t i = 0; i < out.size() / 2; ++i) ASSERT_NEAR(o[i], 2000, 3) << "wavelet " << wavelet << " at " << i;
    }
}

TEST_F(DenoiseApiTest, CreateRefusesWhatItCannotTransform) {
    struct Case {
        uint32_t format;
        int32_t wavelet;
        // Added to the source width of 16 to form the maximum width given to the creation call: 1
        // asks for 17, -1 for 15, and both must be refused.
        int dw;
        orvaStatus_t status;
        const char* what;
    };
    const Case cases[] = {
        {ORVA_RGB12, 0, 0, ORVA_UNSUPPORTED_SURFACE, "interleaved 12-bit RGB"},
        {ORVA_RGB16, 0, 0, ORVA_UNSUPPORTED_SURFACE, "interleaved 16-bit RGB"},
        {ORVA_BGRX8, 0, 0, ORVA_UNSUPPORTED_SURFACE, "four channels"},
        {ORVA_RGB32F, 0, 0, ORVA_UNSUPPORTED_SURFACE, "32-bit channels"},
        {ORVA_I8, 2, 0, ORVA_INVALID_VALUE, "wavelet 2"},
        {ORVA_I8, -1, 0, ORVA_INVALID_VALUE, "wavelet -1"},
        {ORVA_I8, 0, 1, ORVA_INVALID_VALUE, "maximum width one more than the source's"},
        {ORVA_I8, 0, -1, ORVA_INVALID_VALUE, "maximum width one less than the source's"},
    };
    for (const Case& c : cases) {
        OwnedSurface src(c.format, 16, 8);
        // Counted after the source surface has been allocated, so that a difference later on can
        // only come from the creation call.
        const size_t live = gpurt::control::liveDeviceAllocations();
        // The marker value shows that a refusal does not write the handle at all. Starting from
        // null, a call that cleared the handle would go unnoticed.
        orvaDenoiseHandle_t handle = reinterpret_cast<orvaDenoiseHandle_t>(0x1234);
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        denoise_static_parameters_t sp{ORVA_THRESHOLD_FUNCTION_SOFT, c.wavelet};
        EXPECT_EQ(orvaDenoiseCreate(&handle, orvaSurfaceFormat_t(c.format), &sp, uint32_t(16 + c.dw), 8, src.handle(),
                                    &dst),
                  c.status)
            << c.what;
        EXPECT_EQ(handle, reinterpret_cast<orvaDenoiseHandle_t>(0x1234)) << c.what;
        EXPECT_EQ(dst, nullptr) << c.what;
        EXPECT_EQ(gpurt::control::liveDeviceAllocations(), live) << c.what;
    }
    // Null arguments.
    OwnedSurface src(ORVA_I8, 16, 8);
    orvaDenoiseHandle_t handle = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    denoise_static_parameters_t sp{1, 0};
    // Each of these four calls has one null pointer and is otherwise valid, so the null argument
    // alone decides the status.
    EXPECT_EQ(orvaDenoiseCreate(&handle, ORVA_I8, nullptr, 16, 8, src.handle(), &dst), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaDenoiseCreate(&handle, ORVA_I8, &sp, 16, 8, nullptr, &dst), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaDenoiseCreate(nullptr, ORVA_I8, &sp, 16, 8, src.handle(), &dst), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaDenoiseCreate(&handle, ORVA_I8, &sp, 16, 8, src.handle(), nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(handle, nullptr);

    // A source without columns.
    OwnedSurface empty(ORVA_I8, 0, 8);
    // The maximum width of 0 agrees with the source, so this is not the width mismatch tested
    // above, and the status differs too: ORVA_INVALID_SIZE instead of ORVA_INVALID_VALUE.
    EXPECT_EQ(orvaDenoiseCreate(&handle, ORVA_I8, &sp, 0, 8, empty.handle(), &dst), ORVA_INVALID_SIZE);
    EXPECT_EQ(handle, nullptr);

    // A plan whose size the 32-bit report cannot hold (the source record
    // needs no memory for this).
    orvaDeviceSurfaceBuffer huge(16384, 20000, ORVA_I8);
    // By the plan for grey images, the work planes take 3.25 * 16384 * 20000 floats, or
    // 4,259,840,000 bytes, which is still below 2^32 = 4,294,967,296. The 327,680,000 bytes of the
    // destination bring the sum to 4,587,520,000, so the check has to cover the total and be done
    // in more than 32 bits.
    EXPECT_EQ(orvaDenoiseCreate(&handle, ORVA_I8, &sp, 16384, 20000, &huge, &dst), ORVA_INVALID_SIZE);
    EXPECT_EQ(handle, nullptr);
}

// The parameter record has one int, three thresholds, three gains and 11 rows of three floats: 4 +
// 12 + 12 + 132 = 160 bytes. The static record has two 32-bit codes, 8 bytes. No device is needed,
// hence the plain TEST. A change to either record changes the layout seen by C callers.
TEST(DenoiseHeaderTest, TheRecordsHaveTheirSizesInC) { EXPECT_EQ(orvaDenoiseHeaderRecordBytes(), 160 + 8); }

TEST_F(DenoiseApiTest, MemoryPlanHoldsTheDestinationAndTheWorkPlanes) {
    struct Case {
        uint32_t format;
        // image is the destination's size in bytes, floats the number of work floats, both before
        // rounding.
        uint64_t image, floats;
    };
    // 10 x 6: P = 60 floats a plane.
    const Case cases[] = {
        {ORVA_I8, 12 * 6, 3 * 60 + 15},             // pitch 12; three planes and a quarter
        {ORVA_I16, 20 * 6, 3 * 60 + 15},
        {ORVA_RGB8, 32 * 6, 5 * 60 + 15},           // pitch 30 rounded to 32; five planes and a quarter
        {ORVA_RGB12_PLANAR, 3 * 20 * 6, 5 * 60 + 15},  // three destination planes
    };
    for (const Case& c : cases) {
        OwnedSurface src(c.format, 10, 6);
        Component comp(src, ORVA_WAVELET_CDF53);
        ASSERT_EQ(comp.status, ORVA_OK);
        uint32_t bytes = 0;
        ASSERT_EQ(orvaDenoiseGetAllocatedGpuMemorySize(comp.handle, &bytes), ORVA_OK);
        // Rounds up to a multiple of 128 bytes. For the I8 case the image goes from 72 to 128 and
        // the 195 floats from 780 to 896, giving 1024 in total.
        const auto round = [](uint64_t b) { return (b + 127) / 128 * 128; };
        // The two parts are rounded separately. Rounding the I8 sum of 852 bytes once would give
        // 896 instead of 1024.
        EXPECT_EQ(bytes, round(c.image) + round(4 * c.floats)) << "format " << c.format;
        EXPECT_EQ(orvaDenoiseGetAllocatedGpuMemorySize(comp.handle, nullptr), ORVA_INVALID_VALUE);
    }
    uint32_t bytes = 0;
    EXPECT_EQ(orvaDenoiseGetAllocatedGpuMemorySize(nullptr, &bytes), ORVA_INVALID_HANDLE);
}

TEST_F(DenoiseApiTest, TransformRefusalsChangeNothing) {
    OwnedSurface src(ORVA_RGB8, 20, 10);
    fillRandom(src, 1);
    Component c(src, ORVA_WAVELET_CDF97);
    ASSERT_EQ(c.status, ORVA_OK);
    denoise_parameters_t p = zeroParameters(3);
    // A first successful transform gives the destination a known size, 20 x 10, and contents that
    // the refused calls below must leave alone.
    ASSERT_EQ(orvaDenoiseTransform(c.handle, &p, 20, 10), ORVA_OK);
    // The source now differs in size from the destination. A refused call that had already copied
    // the new size to the destination would show up as 18 x 9.
    src.surface.setSize(18, 9);
    const std::vector<uint8_t> before = orvatest::readDevice(c.dst->data(), c.dst->imageBytes());
    struct Case {
        int levels;
        bool nullParameters;
        uint32_t w, h;
        orvaStatus_t status;
    };
    // The level counts -1 and 12 lie just outside the accepted range of 0 to 11. The sizes differ
    // from the current source size by one in either direction, or have no columns.
    const Case cases[] = {
        {-1, false, 18, 9, ORVA_INVALID_VALUE}, {12, false, 18, 9, ORVA_INVALID_VALUE},
        {3, true, 18, 9, ORVA_INVALID_VALUE},   {3, false, 19, 9, ORVA_INVALID_SIZE},
        {3, false, 17, 9, ORVA_INVALID_SIZE},   {3, false, 18, 10, ORVA_INVALID_SIZE},
        {3, false, 0, 9, ORVA_INVALID_SIZE},
    };
    for (const Case& k : cases) {
        denoise_parameters_t q = zeroParameters(k.levels);
        // Taken again for each case, so that a failure points to the call that launched a kernel.
        const unsigned long long launches = gpurt::control::launchCount();
        EXPECT_EQ(orvaDenoiseTransform(c.handle, k.nullParameters ? nullptr : &q, k.w, k.h), k.status)
            << k.levels << " levels, " << k.w << " x " << k.h;
        EXPECT_EQ(gpurt::control::launchCount(), launches);
        EXPECT_EQ(c.dst->width, 20u);
        EXPECT_EQ(c.dst->height, 10u);
        EXPECT_EQ(orvatest::readDevice(c.dst->data(), c.dst->imageBytes()), before);
    }
    EXPECT_EQ(orvaDenoiseTransform(nullptr, &p, 18, 9), ORVA_INVALID_HANDLE);
    // 11 levels is the most the table holds; the size reduces it here.
    p.levels = 11;
    // The same component still works after all the refusals, and only now does the destination
    // take over the source's current size.
    EXPECT_EQ(orvaDenoiseTransform(c.handle, &p, 18, 9), ORVA_OK);
    EXPECT_EQ(c.dst->width, 18u);
    EXPECT_EQ(c.dst->height, 9u);
}

TEST_F(DenoiseApiTest, DestinationBytesOutsideTheImageAreNotWritten) {
    // RGB8 of width 5 has a pitch of 16: byte 15 of every row is a guard;
    // a transform of 5 x 3 on a 5 x 6 surface leaves rows 3 to 5 alone.
    OwnedSurface src(ORVA_RGB8, 5, 6);
    fillRandom(src, 4);
    // Only the current size shrinks; the allocation keeps its six rows, and rows 3 to 5 become the
    // area that must stay untouched.
    src.surface.setSize(5, 3);
    for (int32_t wavelet : {ORVA_WAVELET_CDF97, ORVA_WAVELET_CDF53}) {
        Component c(src, wavelet);
        ASSERT_EQ(c.status, ORVA_OK);
        // The pattern has to be written after the creation, which provides the destination, and
        // before the transform.
        ASSERT_EQ(gpurt::memset(c.dst->data(), 0xA5, c.dst->imageBytes()), gpurt::Success);
        denoise_parameters_t p = zeroParameters(2);
        // All three planes get a threshold, so the transform really changes samples instead of
        // only copying them back.
        p.threshold[0] = p.threshold[1] = p.threshold[2] = 30.0f;
        ASSERT_EQ(orvaDenoiseTransform(c.handle, &p, 5, 3), ORVA_OK);
        const std::vector<uint8_t> out = orvatest::readDevice(c.dst->data(), c.dst->imageBytes());
        // Walks the full 6 x 16 bytes of the allocation and checks just the bytes outside the 5 x
        // 3 image, whose rows use 5 * 3 = 15 bytes.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 16; ++x)
                if (y >= 3 || x == 15) {
                    EXPECT_EQ(out[size_t(y) * 16 + x], 0xA5) << "row " << y << " byte " << x;
                }
    }
}

// The expected values follow from how often the larger side can be halved, rounding up, until it
// is 1. For 2049 that is 1025, 513, 257, 129, 65, 33, 17, 9, 5, 3, 2, 1, so 12 steps. The smaller
// side does not limit the count: 5 x 3 still gets 3 levels. A request below the limit is kept, and
// 1 x 1 has none.
TEST_F(DenoiseApiTest, LevelsAreReducedToTheImageSize) {
    EXPECT_EQ(reducedLevels(5, 4, 4), 2);
    EXPECT_EQ(reducedLevels(0, 4, 4), 0);
    EXPECT_EQ(reducedLevels(20, 1920, 1080), 11);
    EXPECT_EQ(reducedLevels(15, 2049, 16), 12);
    EXPECT_EQ(reducedLevels(3, 1, 1), 0);
    EXPECT_EQ(reducedLevels(11, 5, 3), 3);
}

TEST_F(DenoiseApiTest, BayerStackGeometry) {
    // A 5 x 7 mosaic has planes of 3 columns, two with 4 rows and two with 3. The first three are
    // padded to 8 rows, the even ones by 4 and the odd one by 5. The last is not padded, so the
    // stack has 8 + 8 + 8 + 3 = 27 rows.
    const BayerStack a = bayerStack(5, 7);
    EXPECT_EQ(a.planeWidth, 3u);
    EXPECT_EQ(a.evenRows, 4u);
    EXPECT_EQ(a.oddRows, 3u);
    EXPECT_EQ(a.evenPadding, 4u);
    EXPECT_EQ(a.oddPadding, 5u);
    EXPECT_EQ(a.stackHeight, 27u);
    // Rounding up as (width + 1) / 2 would wrap to 0 in 32 bits at this width.
    EXPECT_EQ(bayerStack(0xFFFFFFFFu, 2).planeWidth, 0x80000000u);
    // Planes of exactly 8 rows need no padding, so they start 8 rows apart and the stack is 4 * 8
    // = 32 rows high.
    const BayerStack b = bayerStack(4, 16);
    EXPECT_EQ(b.planeWidth, 2u);
    EXPECT_EQ(b.stackHeight, 32u);
    const uint64_t starts[4] = {0, 8, 16, 24};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.rowOffset[i], starts[i]);
}

TEST_F(DenoiseApiTest, BayerPlanesAreDenoisedEachAsAGreyImage) {
    // A 10 x 13 mosaic: planes of 5 columns and 7, 7, 6, 6 rows, padded to
    // 8 rows: S = 8 + 8 + 8 + 6 = 30.  Each plane of the result equals the
    // whole-image transform of that plane alone; padding rows stay as they
    // were in the destination.
    const uint32_t W = 10, H = 13;
    const BayerStack st = bayerStack(W, H);
    ASSERT_EQ(st.stackHeight, 30u);
    for (uint32_t format : {ORVA_I8, ORVA_I12, ORVA_I16}) {
        SCOPED_TRACE("format " + std::to_string(format));
        OwnedSurface stack(format, st.planeWidth, 30);
        // The source's padding rows receive random samples too. A plane transform that read past
        // its last row would pick them up and differ from the transform of the lone plane.
        fillRandom(stack, format);
        Component c(stack, ORVA_WAVELET_CDF97, ORVA_THRESHOLD_FUNCTION_HARD);
        ASSERT_EQ(c.status, ORVA_OK);
        // The padding rows must still hold this pattern at the end, so it is written before the
        // transform.
        ASSERT_EQ(gpurt::memset(c.dst->data(), 0x5A, c.dst->imageBytes()), gpurt::Success);
        denoise_parameters_t p = zeroParameters(3);
        p.threshold[0] = 20.0f;
        p.threshold[1] = p.threshold[2] = 1000.0f;  // not used by the planes
        ASSERT_EQ(orvaDenoiseTransformBayerPlanes(c.handle, &p, W, H), ORVA_OK);
        EXPECT_EQ(c.dst->width, st.planeWidth);
        EXPECT_EQ(c.dst->height, 30u);
        const std::vector<uint8_t> out = orvatest::readDevice(c.dst->data(), c.dst->imageBytes());
        const std::vector<uint8_t> in = orvatest::readDevice(stack.surface.data(), stack.surface.imageBytes());
        const uint32_t pitch = stack.surface.maxPitch;
        // Stack order: the two planes from even mosaic rows come first, then the two from odd
        // rows.
        const uint32_t rows[4] = {st.evenRows, st.evenRows, st.oddRows, st.oddRows};
        std::vector<bool> planeRow(30, false);
        for (int i = 0; i < 4; ++i) {
            // The lone surface has the plane's width and format, and therefore the row spacing of
            // the stack, so the rows can be copied as one block and compared with the same pitch.
            OwnedSurface one(format, st.planeWidth, rows[i]);
            ASSERT_EQ(gpurt::memcpy(one.surface.data(), in.data() + st.rowOffset[i] * pitch, uint64_t(pitch) * rows[i],
                                    gpurt::MemcpyHostToDevice),
                      gpurt::Success);
            Component alone(one, ORVA_WAVELET_CDF97, ORVA_THRESHOLD_FUNCTION_HARD);
            ASSERT_EQ(alone.status, ORVA_OK);
            ASSERT_EQ(orvaDenoiseTransform(alone.handle, &p, st.planeWidth, rows[i]), ORVA_OK);
            const std::vector<uint8_t> want = orvatest::readDevice(alone.dst->data(), uint64_t(pitch) * rows[i]);
            // Covers the samples only; the bytes between width and pitch are not compared for
            // plane rows.
            const uint32_t rowBytes = st.planeWidth * surfaceBytesPerChannel(format);
            for (uint32_t r = 0; r < rows[i]; ++r)
                for (uint32_t x = 0; x < rowBytes; ++x)
                    ASSERT_EQ(out[(st.rowOffset[i] + r) * pitch + x], want[r * pitch + x])
                        << "plane " << i << " row " << r << " byte " << x;
            // Marks the rows that belong to a plane. The planes start at rows 0, 8, 16 and 24,
            // which leaves rows 7, 15, 22 and 23 as padding.
            for (uint32_t r = 0; r < rows[i]; ++r) planeRow[st.rowOffset[i] + r] = true;
        }
        for (uint32_t r = 0; r < 30; ++r)
            if (!planeRow[r]) {
                for (uint32_t x = 0; x < pitch; ++x) ASSERT_EQ(out[r * pitch + x], 0x5A) << "padding row " << r;
            }
    }
}

TEST_F(DenoiseApiTest, BayerPlaneRefusals) {
    denoise_parameters_t p = zeroParameters(2);
    {
        // 5 x 7 needs 27 rows.
        OwnedSurface short26(ORVA_I8, 3, 26), fits27(ORVA_I8, 3, 27);
        Component a(short26, ORVA_WAVELET_CDF53), b(fits27, ORVA_WAVELET_CDF53);
        ASSERT_EQ(a.status, ORVA_OK);
        ASSERT_EQ(b.status, ORVA_OK);
        // Capturing starts after the creations, so the text holds just the lines of the Bayer
        // calls.
        orvatest::TraceCapture trace;
        EXPECT_EQ(orvaDenoiseTransformBayerPlanes(a.handle, &p, 5, 7), ORVA_INVALID_VALUE);
        EXPECT_EQ(a.dst->height, 26u);
        EXPECT_EQ(orvaDenoiseTransformBayerPlanes(b.handle, &p, 5, 7), ORVA_OK);
        EXPECT_EQ(b.dst->width, 3u);
        EXPECT_EQ(b.dst->height, 27u);
        const std::string text = trace.text();
        EXPECT_NE(text.find("Input height does not match surface height\n\tStatus: ORVA_INVALID_VALUE\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Denoise. TransformBayerPlanes\n"), std::string::npos);
        // A plane wider than the surface.
        EXPECT_EQ(orvaDenoiseTransformBayerPlanes(b.handle, &p, 7, 7), ORVA_INVALID_VALUE);
    }
    // The 10-bit surface is refused like the colour one, although the 8-, 12- and 16-bit grey
    // formats are accepted by this call.
    OwnedSurface grey(ORVA_I16, 8, 16), colour(ORVA_RGB8, 8, 16), ten(ORVA_I10, 8, 16);
    Component g(grey, 0), c(colour, 0), t(ten, 0);
    const unsigned long long launches = gpurt::control::launchCount();
    EXPECT_EQ(orvaDenoiseTransformBayerPlanes(c.handle, &p, 8, 16), ORVA_UNSUPPORTED_SURFACE);
    EXPECT_EQ(orvaDenoiseTransformBayerPlanes(t.handle, &p, 8, 16), ORVA_UNSUPPORTED_SURFACE);
    // A mosaic of one row has no odd rows, so two of its planes would be empty. This and the width
    // of 0 are size errors, not a mismatch with the surface.
    EXPECT_EQ(orvaDenoiseTransformBayerPlanes(g.handle, &p, 8, 1), ORVA_INVALID_SIZE);
    EXPECT_EQ(orvaDenoiseTransformBayerPlanes(g.handle, &p, 0, 8), ORVA_INVALID_SIZE);
    EXPECT_EQ(orvaDenoiseTransformBayerPlanes(g.handle, nullptr, 8, 16), ORVA_INVALID_VALUE);
    p.levels = 12;
    EXPECT_EQ(orvaDenoiseTransformBayerPlanes(g.handle, &p, 8, 16), ORVA_INVALID_VALUE);
    // Every refusal since the count was taken has to happen before the first kernel launch.
    EXPECT_EQ(gpurt::control::launchCount(), launches);
    EXPECT_EQ(g.dst->height, 16u);
}

TEST_F(DenoiseApiTest, ChangeSrcBufferTakesOnlyALikeSurface) {
    OwnedSurface a(ORVA_I8, 12, 10), b(ORVA_I8, 12, 10), wider(ORVA_I8, 13, 10), other(ORVA_I16, 12, 10);
    // Different seeds make the contents of a and b differ, so the final comparison tells which
    // surface was read.
    fillRandom(a, 1);
    fillRandom(b, 2);
    Component c(a, ORVA_WAVELET_CDF53);
    ASSERT_EQ(c.status, ORVA_OK);
    orvatest::TraceCapture trace;
    EXPECT_EQ(orvaDenoiseChangeSrcBuffer(c.handle, wider.handle()), ORVA_INVALID_SIZE);
    EXPECT_EQ(orvaDenoiseChangeSrcBuffer(c.handle, other.handle()), ORVA_UNSUPPORTED_SURFACE);
    EXPECT_EQ(orvaDenoiseChangeSrcBuffer(c.handle, nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaDenoiseChangeSrcBuffer(nullptr, b.handle()), ORVA_INVALID_HANDLE);
    // The four refused changes before this one leave the component usable, and an accepted change
    // takes effect with the next transform.
    EXPECT_EQ(orvaDenoiseChangeSrcBuffer(c.handle, b.handle()), ORVA_OK);
    denoise_parameters_t p = zeroParameters(2);
    ASSERT_EQ(orvaDenoiseTransform(c.handle, &p, 12, 10), ORVA_OK);
    EXPECT_EQ(imageOf(*c.dst), imageOf(b.surface));
    const std::string text = trace.text();
    // Only the refusal messages: no label, argument or status lines.
    EXPECT_NE(text.find("Input width does not match surface width\n"), std::string::npos) << text;
    // The format named in the message is the component's I8, not the I16 of the surface that was
    // offered.
    EXPECT_NE(text.find("\tUnsupported surface format: I8\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Change"), std::string::npos) << text;
    EXPECT_EQ(text.find("Status: ORVA_INVALID_SIZE"), std::string::npos) << text;
}

TEST_F(DenoiseApiTest, TraceLinesOfTheCallsAndRecords) {
    OwnedSurface src(ORVA_I8, 8, 8);
    orvatest::TraceCapture trace;
    Component c(src, ORVA_WAVELET_CDF53, 7);  // an unknown function: traced by its code, and accepted
    ASSERT_EQ(c.status, ORVA_OK);
    denoise_parameters_t p = zeroParameters(3);
    p.threshold[0] = 1.0f;
    p.threshold[1] = 2.5f;
    p.threshold[2] = 3.0f;
    // The values print exactly or round in a known way with one decimal: the quarter is held
    // exactly in binary, so 0.25 is a tie and prints as 0.2. Each column follows a different
    // pattern, so swapped columns or rows would show in the text.
    for (int r = 0; r < 11; ++r) {
        p.thresholdsPerLevel[r][0] = float(r);
        p.thresholdsPerLevel[r][1] = float(r) + 0.25f;
        p.thresholdsPerLevel[r][2] = 0.5f * float(10 - r);
    }
    ASSERT_EQ(orvaDenoiseTransform(c.handle, &p, 8, 8), ORVA_OK);
    traceDenoiseStaticParameters(nullptr);
    traceDenoiseParameters(nullptr);
    // The two null records are traced outside any exported call, so the pending block is flushed
    // here before the text is read.
    traceFlushBlock();
    const std::string text = trace.text();
    // Fragments stop before values that depend on the run, such as handles and memory sizes.
    const char* const expected[] = {
        "Denoise. Create\n\tsurface format: I8\n\tstatic denoise parameters: ",
        "\tmax width: 8\n\tmax height: 8\n\tsource buffer:\n",
        "\tavailable memory (CUDA), KB: ",
        "cudaMalloc. Requested size, KB: ",
        "\tcudaMalloc: SUCCESS\n",
        "\tdenoise_static_parameters_t:\n\t\tThreshold Function:: code = 7\n\t\tWavelet:: ORVA_WAVELET_CDF53\n",
        "\thandle: ",
        "\tdestination buffer:\n",
        "\tallocated component memory, KB: ",
        "Denoise. Transform\n\thandle: ",
        "\tdenoise parameters: ",
        "\twidth: 8\n\theight: 8\n\tdenoise_parameters_t:\n\t\tChannels: 3\n\t\tThreshold: 1.000 2.500 3.000\n"
        "\t\tThresholds per level Y = 0.0 1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 9.0 10.0 \n"
        "\t\tThresholds per level Cb = 0.2 1.2 2.2 3.2 4.2 5.2 6.2 7.2 8.2 9.2 10.2 \n"
        "\t\tThresholds per level Cr = 5.0 4.5 4.0 3.5 3.0 2.5 2.0 1.5 1.0 0.5 0.0 \n"
        "\tsource buffer:\n",
        "\tStatus: ORVA_OK\n",
        "\tdenoise_static_parameters_t: NULL\n\tdenoise_parameters_t: NULL\n",
    };
    size_t at = 0;
    for (const char* e : expected) {
        const size_t found = text.find(e, at);
        ASSERT_NE(found, std::string::npos) << "missing, in order: " << e << "\n--- trace:\n" << text;
        // The next search starts at the beginning of this match, not at its end. Fragments may
        // overlap, but none may begin earlier than the one before it.
        at = found;
    }
    // The threshold function 7 shrinks nothing: the image came back as it was.
    EXPECT_EQ(imageOf(*c.dst), imageOf(src.surface));
}

TEST_F(DenoiseApiTest, DestroyTracesAndInvalidatesTheHandle) {
    OwnedSurface src(ORVA_I8, 8, 8);
    // A raw handle is used instead of Component, whose destructor would destroy it once more and
    // expect success.
    orvaDenoiseHandle_t handle = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    denoise_static_parameters_t sp{1, 0};
    ASSERT_EQ(orvaDenoiseCreate(&handle, ORVA_I8, &sp, 8, 8, src.handle(), &dst), ORVA_OK);
    orvatest::TraceCapture trace;
    EXPECT_EQ(orvaDenoiseDestroy(handle), ORVA_OK);
    // A destroyed handle must be recognised as invalid by a second destroy and by a transform, not
    // merely by a null check, since the variable still holds the old value.
    EXPECT_EQ(orvaDenoiseDestroy(handle), ORVA_INVALID_HANDLE);
    denoise_parameters_t p = zeroParameters(1);
    EXPECT_EQ(orvaDenoiseTransform(handle, &p, 8, 8), ORVA_INVALID_HANDLE);
    const std::string text = trace.text();
    EXPECT_NE(text.find("Denoise. Destroy\n\thandle: "), std::string::npos) << text;
    EXPECT_NE(text.find("Denoise. Destroyed.\n\tavailable memory (CUDA), KB: "), std::string::npos) << text;
}

TEST_F(DenoiseApiTest, TheSecondColumnOfTheParametersActsOnTheCrPlane) {
    // gain[1] = 0 clears every detail of plane 1: with the levels down to a
    // 1 x 1 LL band, that plane (Cr) comes back flat, Cb does not.
    OwnedSurface src(ORVA_RGB8, 8, 8);
    fillRandom(src, 11);
    Component c(src, ORVA_WAVELET_CDF97, ORVA_THRESHOLD_FUNCTION_HARD);
    ASSERT_EQ(c.status, ORVA_OK);
    // For 8 x 8 the 11 levels are reduced to 3 (8, 4, 2, 1), which leaves a single LL sample per
    // plane.
    denoise_parameters_t p = zeroParameters(11);
    p.gain[1] = 0.0f;
    ASSERT_EQ(orvaDenoiseTransform(c.handle, &p, 8, 8), ORVA_OK);
    const std::vector<uint8_t> out = imageOf(*c.dst);
    double crMin = 1e9, crMax = -1e9, cbMin = 1e9, cbMax = -1e9;
    for (size_t i = 0; i + 2 < out.size(); i += 3) {
        const double r = out[i], g = out[i + 1], b = out[i + 2];
        // The weights of each sum add up to practically zero, so brightness cancels out and only
        // the colour difference remains.
        const double cr = 0.5 * r - 0.41869 * g - 0.08131 * b, cb = -0.16875 * r - 0.33126 * g + 0.5 * b;
        crMin = std::min(crMin, cr), crMax = std::max(crMax, cr);
        cbMin = std::min(cbMin, cb), cbMax = std::max(cbMax, cb);
    }
    // Rounding each channel by up to 0.5 moves this sum by at most 0.5 * (0.5 + 0.41869 + 0.08131)
    // = 0.5 either way, a spread of 1, which the limit of 2 covers.
    EXPECT_LT(crMax - crMin, 2.0);   // rounding of the three channels only
    EXPECT_GT(cbMax - cbMin, 50.0);  // the random chroma is still there
}

TEST_F(DenoiseApiTest, AFailingLevelCopyIsAnExecutionFailureAndTheComponentStaysUsable) {
    OwnedSurface src(ORVA_I16, 32, 32);
    fillRandom(src, 5);
    Component c(src, ORVA_WAVELET_CDF53);
    ASSERT_EQ(c.status, ORVA_OK);
    denoise_parameters_t p = zeroParameters(3);
    // Set only after the surface has been filled and the component created, so that the failure
    // strikes a copy made by the transform and not one of the setup.
    gpurt::control::failCall(gpurt::control::Call::Memcpy, 1, gpurt::ErrorInvalidValue);
    EXPECT_EQ(orvaDenoiseTransform(c.handle, &p, 32, 32), ORVA_EXECUTION_FAILURE);
    // The same status is expected when the copies succeed but waiting for the stream fails.
    gpurt::control::failCall(gpurt::control::Call::StreamSynchronize, 1, gpurt::ErrorLaunchFailure);
    EXPECT_EQ(orvaDenoiseTransform(c.handle, &p, 32, 32), ORVA_EXECUTION_FAILURE);
    // Clears the injected failures before the last transform and before the images are read back
    // from the device.
    gpurt::control::reset();
    EXPECT_EQ(orvaDenoiseTransform(c.handle, &p, 32, 32), ORVA_OK);
    // With zero thresholds the exact input must return, which shows that the two failed calls left
    // nothing behind that affects a later one.
    EXPECT_EQ(imageOf(*c.dst), imageOf(src.surface));
}
