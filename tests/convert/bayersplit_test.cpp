// Bayer splitter and merger through their exports.
#include <algorithm>

#include "convert_fixture.h"
#include "gpurt/gpurt_control.h"

namespace {

// Runs frames through the Bayer splitter and merger and compares the device results with planes
// computed on the host. Splitter and Merger tie the life of a component to a scope, and a test
// hands the splitter's destination surface straight to a merger, so planes go from one to the
// other without a host copy. referencePlanes computes the expected stack of four planes and
// wholeRows reads the actual one, padding included. Sources are declared before the components
// that read them, so they are destroyed after them.
uint32_t ceil8(uint32_t n) { return (n + 7) / 8 * 8; }

// The create result is kept in status instead of being checked here, so a test can also construct
// a splitter that is meant to be refused. The destructor destroys the handle only after a
// successful create.
struct Splitter {
    orvaBayerSplitterHandle_t handle = nullptr;
    orvaDeviceSurfaceBuffer* dst = nullptr;
    uint32_t maxW = 0, maxH = 0;
    orvaStatus_t status;
    Splitter(orvaDeviceSurfaceBuffer& src, uint32_t maxWidth, uint32_t maxHeight) {
        orvaDeviceSurfaceBufferHandle_t d = nullptr;
        status = orvaBayerSplitterCreate(&handle, maxWidth, maxHeight, &maxW, &maxH, &src, &d);
        dst = d;
    }
    ~Splitter() {
        if (status == ORVA_OK) {
            EXPECT_EQ(ORVA_OK, orvaBayerSplitterDestroy(handle));
        }
    }
};

// Takes the planes surface as its source. Where that is a splitter's dst, the merger is declared
// after the splitter, so it is destroyed first.
struct Merger {
    orvaBayerMergerHandle_t handle = nullptr;
    orvaDeviceSurfaceBuffer* dst = nullptr;
    orvaStatus_t status;
    Merger(orvaDeviceSurfaceBuffer& planes, uint32_t maxWidth, uint32_t maxHeight) {
        orvaDeviceSurfaceBufferHandle_t d = nullptr;
        status = orvaBayerMergerCreate(&handle, maxWidth, maxHeight, &planes, &d);
        dst = d;
    }
    ~Merger() {
        if (status == ORVA_OK) {
            EXPECT_EQ(ORVA_OK, orvaBayerMergerDestroy(handle));
        }
    }
};

// The planes surface as it should be, row by row over the whole pitch
// (pitchSamples wide): plane (dy, dx) is the slice [dy::2, dx::2] of the
// frame, each row continued with its last sample, planes 0 to 2 continued
// with copies of their last row up to a multiple of 8 rows.
std::vector<uint32_t> referencePlanes(const Image& img, uint32_t pitchSamples) {
    // h1 counts the even image rows, which feed planes 0 and 1, and h2 the odd ones, which feed
    // planes 2 and 3. A height of 5 gives 3 and 2.
    const uint32_t h1 = (img.h + 1) / 2, h2 = img.h / 2;
    // Start row of each plane in the stack. Height 5 gives 0, 8, 16 and 24, and 26 rows in total,
    // because plane 3 is not padded.
    const uint32_t first[4] = {0, ceil8(h1), 2 * ceil8(h1), 2 * ceil8(h1) + ceil8(h2)};
    const uint32_t rows = 2 * ceil8(h1) + ceil8(h2) + h2;
    std::vector<uint32_t> out(uint64_t(rows) * pitchSamples, 0xDEAD);
    for (uint32_t p = 0; p < 4; ++p) {
        const uint32_t dy = p / 2, dx = p % 2;
        // An odd width gives the odd-column planes one column less: width 5 has 3 columns for dx 0
        // and 2 for dx 1.
        const uint32_t planeRows = dy ? h2 : h1, planeCols = (img.w - dx + 1) / 2;
        const uint32_t storedRows = p < 3 ? ceil8(planeRows) : planeRows;
        // A one-row image has h2 = 0, so planes 2 and 3 store no rows and planeRows - 1 is not
        // evaluated for them.
        for (uint32_t r = 0; r < storedRows; ++r)
            for (uint32_t j = 0; j < pitchSamples; ++j) {
                // Clamping the source position repeats the last row and the last column into the
                // padding. The width must be at least 2, since with width 1 planes 1 and 3 have no
                // column to clamp to.
                const uint32_t sr = std::min(r, planeRows - 1), sj = std::min(j, planeCols - 1);
                out[uint64_t(first[p] + r) * pitchSamples + j] = img.at(0, 2 * sr + dy, 2 * sj + dx);
            }
    }
    return out;
}

// Every sample of the surface's current rows over its whole pitch.
std::vector<uint32_t> wholeRows(const orvaDeviceSurfaceBuffer& s) {
    gpurt::deviceSynchronize();
    // Sized by pitch times height, so the samples after the row width are read too, which
    // download() leaves out.
    std::vector<uint8_t> bytes(uint64_t(s.pitch) * s.height);
    EXPECT_EQ(gpurt::Success, gpurt::memcpy(bytes.data(), s.data(), bytes.size(), gpurt::MemcpyDeviceToHost));
    const uint32_t n = surfaceBytesPerChannel(s.surfaceFmt);
    std::vector<uint32_t> out(bytes.size() / n);
    // Two-byte samples are joined low byte first: the bytes 0x34, 0x12 become 0x1234.
    for (size_t i = 0; i < out.size(); ++i) out[i] = n == 1 ? bytes[i] : bytes[2 * i] | bytes[2 * i + 1] << 8;
    return out;
}

}  // namespace

TEST(BayerSplitter, PlanesAreTheParitySlicesOfTheFrame) {
    // The sizes mix odd and even sides. 2x1 leaves planes 2 and 3 empty, and 16x16 has planes of
    // exactly 8 rows, which need no padding.
    const uint32_t sizes[][2] = {{5, 5}, {2, 1}, {3, 2}, {16, 16}, {17, 9}, {300, 37}, {513, 18}};
    for (uint32_t f : {ORVA_I8, ORVA_I12, ORVA_I16})
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << "format " << f << " size " << size[0] << "x" << size[1]);
            TestSurface src(f, size[0], size[1]);
            Splitter split(src.surface, size[0], size[1]);
            ASSERT_EQ(ORVA_OK, split.status);
            const Image img = randomImage(f, size[0], size[1], f + size[0] * size[1]);
            put(src.surface, img);
            uint32_t w = 0, h = 0;
            ASSERT_EQ(ORVA_OK, orvaBayerSplitterSplit(split.handle, size[0], size[1], &w, &h));
            EXPECT_EQ((size[0] + 1) / 2, w);
            EXPECT_EQ(w, split.dst->width);
            EXPECT_EQ(h, split.dst->height);
            // The reference is built for the pitch the splitter chose. Comparing whole vectors
            // also checks the row count, as a wrong height would change the length of wholeRows().
            const uint32_t pitchSamples = split.dst->pitch / surfaceBytesPerChannel(f);
            EXPECT_EQ(referencePlanes(img, pitchSamples), wholeRows(*split.dst));
        }
}

TEST(BayerSplitter, FiveByFiveLayout) {
    TestSurface src(ORVA_I8, 5, 5);
    Splitter split(src.surface, 5, 5);
    ASSERT_EQ(ORVA_OK, split.status);
    EXPECT_EQ(3u, split.maxW);
    // Planes 0, 1 and 2 have 3, 3 and 2 rows, each stored as 8, and plane 3 adds its own 2: 8 + 8
    // + 8 + 2 = 26.
    EXPECT_EQ(26u, split.maxH);
    Image img(ORVA_I8, 5, 5);
    // Each sample spells its position, so 23 is row 2, column 3, and the expected rows below can
    // be read off directly.
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 5; ++x) img.at(0, y, x) = 10 * y + x;
    put(src.surface, img);
    uint32_t w = 0, h = 0;
    ASSERT_EQ(ORVA_OK, orvaBayerSplitterSplit(split.handle, 5, 5, &w, &h));
    EXPECT_EQ(3u, w);
    EXPECT_EQ(26u, h);
    const auto rows = wholeRows(*split.dst);  // pitch 4
    // Takes the first 3 of the 4 samples in a row, leaving out the pitch padding.
    auto row = [&](uint32_t r) { return std::vector<uint32_t>(rows.begin() + 4 * r, rows.begin() + 4 * r + 3); };
    EXPECT_EQ((std::vector<uint32_t>{0, 2, 4}), row(0));       // plane 0: image row 0, even columns
    EXPECT_EQ((std::vector<uint32_t>{40, 42, 44}), row(7));    // its row 2 repeated
    EXPECT_EQ((std::vector<uint32_t>{21, 23, 23}), row(9));    // plane 1: image row 2, columns 1, 3, 3
    EXPECT_EQ((std::vector<uint32_t>{30, 32, 34}), row(23));   // plane 2: its row 1 repeated
    // Plane 3 starts at row 24, so row 25 is its second row and comes from image row 3.
    EXPECT_EQ((std::vector<uint32_t>{31, 33, 33}), row(25));   // plane 3 ends at row 25
}

TEST(BayerSplitter, SplitThenMergeIsTheIdentity) {
    for (uint32_t f : {ORVA_I8, ORVA_I16}) {
        TestSurface src(f, 17, 17);
        // One splitter and one merger of the maximum size serve all the smaller frames of a
        // format, so a result that depended on an earlier frame's size would show up.
        Splitter split(src.surface, 17, 17);
        ASSERT_EQ(ORVA_OK, split.status);
        Merger merge(*split.dst, 17, 17);
        ASSERT_EQ(ORVA_OK, merge.status);
        // Widths start at 2 because the splitter refuses a one-column frame.
        for (uint32_t w = 2; w <= 17; ++w)
            for (uint32_t h = 2; h <= 17; ++h) {
                SCOPED_TRACE(testing::Message() << "format " << f << " size " << w << "x" << h);
                const Image img = randomImage(f, w, h, w * 100 + h);
                put(src.surface, img);
                uint32_t pw = 0, ph = 0;
                ASSERT_EQ(ORVA_OK, orvaBayerSplitterSplit(split.handle, w, h, &pw, &ph));
                // The merger is given the size of the image, not the plane size returned in pw and
                // ph.
                ASSERT_EQ(ORVA_OK, orvaBayerMergerMerge(merge.handle, w, h));
                // get() builds the image from the size and format of the merger's surface, so the
                // comparison covers these as well as the samples.
                ASSERT_EQ(img, get(*merge.dst));
            }
    }
    // Across several blocks.
    TestSurface src(ORVA_I12, 515, 41);
    Splitter split(src.surface, 515, 41);
    Merger merge(*split.dst, 515, 41);
    const Image img = randomImage(ORVA_I12, 515, 41, 5);
    put(src.surface, img);
    uint32_t pw = 0, ph = 0;
    ASSERT_EQ(ORVA_OK, orvaBayerSplitterSplit(split.handle, 515, 41, &pw, &ph));
    ASSERT_EQ(ORVA_OK, orvaBayerMergerMerge(merge.handle, 515, 41));
    EXPECT_EQ(img, get(*merge.dst));
}

TEST(BayerSplitter, CreateAndSplitRefusals) {
    TestSurface i10(ORVA_I10, 8, 8);
    Splitter badSplit(i10.surface, 8, 8);
    EXPECT_EQ(ORVA_UNSUPPORTED_SURFACE, badSplit.status);
    Merger badMerge(i10.surface, 8, 8);
    EXPECT_EQ(ORVA_UNSUPPORTED_SURFACE, badMerge.status);

    TestSurface src(ORVA_I8, 2000, 4);
    // The maximum may not exceed what the source can hold, here 2000x4, in either direction. A
    // refused temporary has nothing to destroy.
    EXPECT_EQ(ORVA_INVALID_VALUE, Splitter(src.surface, 3000, 4).status);
    EXPECT_EQ(ORVA_INVALID_VALUE, Splitter(src.surface, 2000, 5).status);
    // 65536 also exceeds the source's width, yet the expected status is the one for sizes: the
    // size limit takes precedence over the comparison with the source.
    EXPECT_EQ(ORVA_INVALID_SIZE, Splitter(src.surface, 65536, 4).status);
    {
        // A maximum below the source's size is accepted at creation. The mismatch is refused
        // later, by the split.
        Splitter small(src.surface, 1000, 4);
        ASSERT_EQ(ORVA_OK, small.status);
        EXPECT_EQ(500u, small.maxW);
        uint32_t w = 0, h = 0;
        EXPECT_EQ(ORVA_INVALID_SIZE, orvaBayerSplitterSplit(small.handle, 2000, 4, &w, &h));
        EXPECT_EQ(1000u, w);  // the out sizes are written before the size check
        EXPECT_EQ(ORVA_INVALID_SIZE, orvaBayerSplitterSplit(small.handle, 1000, 4, &w, &h));  // not the source's width
    }
    // A one-column frame has no odd column to fill planes 1 and 3 from.
    TestSurface narrow(ORVA_I8, 1, 4);
    // Creation accepts a maximum width of 1, and only the split is refused.
    Splitter one(narrow.surface, 1, 4);
    ASSERT_EQ(ORVA_OK, one.status);
    uint32_t w = 0, h = 0;
    EXPECT_EQ(ORVA_INVALID_SIZE, orvaBayerSplitterSplit(one.handle, 1, 4, &w, &h));
    orvaBayerSplitterHandle_t hs = nullptr;
    orvaDeviceSurfaceBufferHandle_t d = nullptr;
    // A null source and a null output for the maximum width are each refused with the same status.
    EXPECT_EQ(ORVA_INVALID_VALUE, orvaBayerSplitterCreate(&hs, 8, 8, &w, &h, nullptr, &d));
    EXPECT_EQ(ORVA_INVALID_VALUE, orvaBayerSplitterCreate(&hs, 8, 8, nullptr, &h, src.handle(), &d));
}

TEST(BayerSplitter, LargeFramePlanesSize) {
    TestSurface src(ORVA_I16, 4000, 3000);
    Splitter split(src.surface, 4000, 3000);
    ASSERT_EQ(ORVA_OK, split.status);
    EXPECT_EQ(2000u, split.maxW);
    // Both halves have 1500 rows, stored as 1504 for the first three planes: 3 * 1504 + 1500 =
    // 6012.
    EXPECT_EQ(6012u, split.maxH);
    uint32_t bytes = 0;
    ASSERT_EQ(ORVA_OK, orvaBayerSplitterGetAllocatedGpuMemorySize(split.handle, &bytes));
    // 2000 samples of 2 bytes make a 4000-byte row, and the planes surface is the whole of the
    // reported memory.
    EXPECT_EQ(4000u * 6012, bytes);
}

TEST(BayerMerger, RefusesSizesBeyondItsMaximumOrItsPlanes) {
    TestSurface src(ORVA_I8, 6, 6);
    Splitter split(src.surface, 6, 6);
    Merger merge(*split.dst, 6, 6);
    ASSERT_EQ(ORVA_OK, merge.status);
    put(src.surface, randomImage(ORVA_I8, 6, 6, 1));
    uint32_t w = 0, h = 0;
    ASSERT_EQ(ORVA_OK, orvaBayerSplitterSplit(split.handle, 6, 6, &w, &h));
    ASSERT_EQ(ORVA_OK, orvaBayerMergerMerge(merge.handle, 6, 6));
    // Snapshot of the merged frame, to show that the two refused merges below change neither
    // samples nor height.
    const auto before = wholeRows(*merge.dst);
    EXPECT_EQ(ORVA_INVALID_SIZE, orvaBayerMergerMerge(merge.handle, 6, 7));
    EXPECT_EQ(ORVA_INVALID_SIZE, orvaBayerMergerMerge(merge.handle, 7, 6));
    EXPECT_EQ(before, wholeRows(*merge.dst));
    EXPECT_EQ(6u, merge.dst->height);

    // A planes surface smaller than the stacked planes of the merge size.
    TestSurface planes(ORVA_I8, 3, 26);
    // Creation accepts a maximum of 7x7 although the planes surface is too small for it. Each
    // merge checks the size it is asked for.
    Merger big(planes.surface, 7, 7);
    ASSERT_EQ(ORVA_OK, big.status);
    EXPECT_EQ(ORVA_OK, orvaBayerMergerMerge(big.handle, 5, 5));   // needs 3 x 26
    EXPECT_EQ(ORVA_OK, orvaBayerMergerMerge(big.handle, 6, 4));   // needs 3 x 18
    EXPECT_EQ(ORVA_INVALID_SIZE, orvaBayerMergerMerge(big.handle, 7, 5));  // needs 4 wide
    EXPECT_EQ(ORVA_INVALID_SIZE, orvaBayerMergerMerge(big.handle, 5, 6));  // needs 27 rows
    // The check follows the planes surface's current height: 5x5 was accepted with 26 rows and is
    // refused with 25, although the memory is the same.
    planes.setSize(3, 25);
    EXPECT_EQ(ORVA_INVALID_SIZE, orvaBayerMergerMerge(big.handle, 5, 5));
    EXPECT_EQ(ORVA_INVALID_SIZE, Merger(planes.surface, 65536, 4).status);
    EXPECT_EQ(ORVA_INVALID_HANDLE, orvaBayerMergerMerge(nullptr, 5, 5));
}

TEST(BayerSplitter, LaunchLabels) {
    TestSurface src(ORVA_I16, 6, 6);
    Splitter split(src.surface, 6, 6);
    Merger merge(*split.dst, 6, 6);
    uint32_t w = 0, h = 0;
    // The label has to match the one the splitter launches its kernel under, and the error
    // expected next shows that it did.
    gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, "Bayer Splitter");
    EXPECT_EQ(ORVA_INTERNAL_ERROR, orvaBayerSplitterSplit(split.handle, 6, 6, &w, &h));
    // Clears the injected failure, after which the same handle must work again.
    gpurt::control::reset();
    ASSERT_EQ(ORVA_OK, orvaBayerSplitterSplit(split.handle, 6, 6, &w, &h));
    gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, "Bayer Merger");
    EXPECT_EQ(ORVA_INTERNAL_ERROR, orvaBayerMergerMerge(merge.handle, 6, 6));
    gpurt::control::reset();
    EXPECT_EQ(ORVA_OK, orvaBayerMergerMerge(merge.handle, 6, 6));
}
