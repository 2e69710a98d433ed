// Bordered copies against OpenCV's reflect-101 border, and the channel split.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>
#include <vector>

#include "appron.h"
#include "colorchannelssplit.h"
#include "runtime_fixture.h"
#include "streamglobal.h"
#include "surfaceformat.h"
#include "trace.h"

namespace {

// Fills the allocation before the copy, so a byte that still holds this value afterwards counts as
// untouched.
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;

// run builds a random image, copies it with its border into a guarded buffer and reads everything
// back; expectBordered then compares that with OpenCV. Both are static and share no state except
// the Result passed between them.
class Appron : public Runtime {
protected:
    struct Result {
        std::vector<uint8_t> buffer;  // guard, H rows of bufferPitch, guard
        // W and H count the border and the offset, while bufferPitch is in bytes. Position (0, 0)
        // lies kGuardBytes into buffer.
        uint32_t bufferPitch, W, H;
        cv::Mat image;
    };

    // An image of random samples in device memory of exactly height rows of
    // width samples (a pitch that need not be a multiple of 4), copied into a
    // guarded buffer.  Returns the buffer; status is what copyWithAppron raised.
    static Result run(uint32_t format, uint32_t width, uint32_t height, uint32_t a, uint32_t x, uint32_t y,
                      uint32_t* status = nullptr, bool imageInBuffer = false) {
        const uint32_t bpc = format == 0 ? 1 : 2;
        Result r;
        // The offset widens the left and top border only. Width 5 with apron 2 and x = 1 gives W =
        // 10: three columns, the image, then two columns.
        r.W = x + 2 * a + width;
        r.H = y + 2 * a + height;
        // With W = 10 the pitch is 13 bytes for 8-bit samples and 22 for 16-bit ones, which stays
        // even so that the samples remain aligned.
        r.bufferPitch = r.W * bpc + (bpc == 1 ? 3 : 2);  // slack past column W - 1 is guarded too
        r.image = cv::Mat(int(height), int(width), bpc == 1 ? CV_8U : CV_16U);
        // Seeded from the parameters, so a failing combination gives the same image again.
        std::mt19937 rng(format * 7919 + width * 131 + height * 17 + a * 3 + x + 2 * y);
        const uint32_t maxValue = format == 0 ? 255 : (1u << surfaceBitsPerChannel(format)) - 1;
        for (uint32_t i = 0; i < height; ++i)
            for (uint32_t j = 0; j < width; ++j) {
                const uint32_t v = rng() % (maxValue + 1);
                if (bpc == 1)
                    r.image.at<uint8_t>(int(i), int(j)) = uint8_t(v);
                else
                    r.image.at<uint16_t>(int(i), int(j)) = uint16_t(v);
            }
        const uint32_t srcPitch = width * bpc;
        void* src = nullptr;
        EXPECT_EQ(gpurt::malloc(&src, size_t(srcPitch) * height), gpurt::Success);
        for (uint32_t i = 0; i < height; ++i)
            gpurt::memcpy(static_cast<uint8_t*>(src) + size_t(i) * srcPitch, r.image.ptr(int(i)), srcPitch,
                          gpurt::MemcpyHostToDevice);

        const size_t total = kGuardBytes + size_t(r.H) * r.bufferPitch + kGuardBytes;
        // The guard value covers the whole allocation and not just its ends, so positions the copy
        // misses and slack it overwrites can both show up.
        std::vector<uint8_t> init(total, kGuard);
        void* alloc = nullptr;
        EXPECT_EQ(gpurt::malloc(&alloc, total), gpurt::Success);
        gpurt::memcpy(alloc, init.data(), total, gpurt::MemcpyHostToDevice);
        uint8_t* buffer = static_cast<uint8_t*>(alloc) + kGuardBytes;
        // Puts the image where the copy would place it, at row y + a and column x + a. The call
        // below then gets a null source, so only the border is left to fill.
        if (imageInBuffer)
            for (uint32_t i = 0; i < height; ++i)
                gpurt::memcpy(buffer + size_t(y + a + i) * r.bufferPitch + size_t(x + a) * bpc,
                              r.image.ptr(int(i)), srcPitch, gpurt::MemcpyHostToDevice);

        uint32_t raisedStatus = 0;
        try {
            EXPECT_EQ(copyWithAppron(format, imageInBuffer ? nullptr : src, srcPitch, buffer, r.bufferPitch, width,
                                     height, a, packAppronOffset(x, y)),
                      0);
            // The copy runs on the global stream, so it must finish before the buffer is read.
            // Inside the try, an error raised while waiting is recorded as well.
            synchronizeGlobalStream();
        } catch (const orvaException& e) {
            raisedStatus = e.status();
        }
        // A caller that passes no status pointer does not see the exception itself; it shows up as
        // mismatches in expectBordered.
        if (status) *status = raisedStatus;
        r.buffer.resize(total);
        // Read back even after an exception, which lets the refusal test check that nothing was
        // written.
        gpurt::memcpy(r.buffer.data(), alloc, total, gpurt::MemcpyDeviceToHost);
        gpurt::free(alloc);
        gpurt::free(src);
        return r;
    }

    // Every buffer position against the reflect-101 border of the image, and
    // every byte outside the W x H positions untouched.
    static void expectBordered(uint32_t format, const Result& r, uint32_t a, uint32_t x, uint32_t y) {
        const uint32_t bpc = format == 0 ? 1 : 2;
        cv::Mat ref;
        // Reflect-101 mirrors without repeating the edge sample: a row 0 1 2 3 with two columns on
        // the left starts 2 1 0 1 2 3. The offset is added at the top and left to match the layout
        // in run.
        cv::copyMakeBorder(r.image, ref, int(a + y), int(a), int(a + x), int(a), cv::BORDER_REFLECT_101);
        ASSERT_EQ(ref.cols, int(r.W));
        ASSERT_EQ(ref.rows, int(r.H));
        for (size_t i = 0; i < kGuardBytes; ++i) {
            ASSERT_EQ(r.buffer[i], kGuard) << "guard before the buffer, byte " << i;
            ASSERT_EQ(r.buffer[r.buffer.size() - 1 - i], kGuard) << "guard after the buffer";
        }
        const uint8_t* b = r.buffer.data() + kGuardBytes;
        for (uint32_t row = 0; row < r.H; ++row) {
            const uint8_t* line = b + size_t(row) * r.bufferPitch;
            for (uint32_t j = 0; j < r.W; ++j) {
                // 16-bit samples are put together from bytes, low byte first.
                const uint32_t got = bpc == 1 ? line[j] : uint32_t(line[2 * j] | (line[2 * j + 1] << 8));
                const uint32_t want =
                    bpc == 1 ? ref.at<uint8_t>(int(row), int(j)) : ref.at<uint16_t>(int(row), int(j));
                ASSERT_EQ(got, want) << "row " << row << " column " << j;
            }
            for (uint32_t k = r.W * bpc; k < r.bufferPitch; ++k)
                ASSERT_EQ(line[k], kGuard) << "row " << row << " slack byte " << k;
        }
    }
};

TEST_F(Appron, MatchesReflect101ForEveryFormatOffsetAndApron) {
    struct Size {
        uint32_t w, h;
    };
    // Widths that are not multiples of 4, images smaller than the border
    // (mirrored repeatedly) and sizes over several blocks.
    const Size sizes[] = {{1, 1}, {2, 3}, {3, 2}, {5, 7}, {13, 17}, {17, 13}, {30, 31}, {33, 9}};
    for (uint32_t format = 0; format <= 4; ++format)
        for (uint32_t a = 1; a <= 15; ++a)
            for (uint32_t off = 0; off < 4; ++off)
                for (const Size& s : sizes) {
                    // Bit 0 of off is x and bit 1 is y, so 0 to 3 cover the four offset pairs.
                    const uint32_t x = off & 1, y = off >> 1;
                    SCOPED_TRACE(::testing::Message() << "format " << format << " apron " << a << " offset " << x
                                                      << "," << y << " size " << s.w << "x" << s.h);
                    Result r = run(format, s.w, s.h, a, x, y);
                    expectBordered(format, r, a, x, y);
                    // A failed ASSERT leaves only expectBordered, so without this check the
                    // remaining combinations would still run and flood the output.
                    if (HasFatalFailure()) return;
                }
}

TEST_F(Appron, WideAndTallImages) {
    // One 8-bit and one 16-bit format, as the sample size decides the byte layout.
    for (uint32_t format : {0u, 2u})
        for (uint32_t a : {1u, 7u, 8u, 15u}) {
            SCOPED_TRACE(::testing::Message() << "format " << format << " apron " << a);
            Result r = run(format, 1029, 5, a, 1, 0);
            expectBordered(format, r, a, 1, 0);
            r = run(format, 6, 70, a, 0, 1);
            expectBordered(format, r, a, 0, 1);
            if (HasFatalFailure()) return;
        }
}

TEST_F(Appron, ImageAlreadyInTheBuffer) {
    for (uint32_t format : {0u, 4u}) {
        // With apron 3 and offset (1, 1) the 11x9 image starts at row 4, column 4 of an 18x16
        // buffer.
        Result r = run(format, 11, 9, 3, 1, 1, nullptr, true);
        expectBordered(format, r, 3, 1, 1);
    }
}

TEST_F(Appron, SmallExample) {
    // 4 x 4 bytes, apron 2, offset (0, 0): row 0 is image row 2 mirrored on
    // both sides, so buffer (0, 0) holds image (2, 2).
    Result r = run(0, 4, 4, 2, 0, 0);
    const uint8_t* b = r.buffer.data() + kGuardBytes;
    EXPECT_EQ(b[0], r.image.at<uint8_t>(2, 2));
    EXPECT_EQ(b[2], r.image.at<uint8_t>(2, 0));
    EXPECT_EQ(b[r.bufferPitch + 2], r.image.at<uint8_t>(1, 0));
    // Offset (1, 1): buffer row 0 holds image row 3, column 2 image column 1.
    r = run(0, 4, 4, 2, 1, 1);
    // Taken again because assigning to r replaced the vector that b pointed into.
    b = r.buffer.data() + kGuardBytes;
    EXPECT_EQ(b[3], r.image.at<uint8_t>(3, 0));
    EXPECT_EQ(b[2 * r.bufferPitch + 2], r.image.at<uint8_t>(1, 1));
}

TEST_F(Appron, AnApronOutsideOneToFifteenIsRefusedBeforeAnyWork) {
    // Compared twice below, so the refused aprons, the refused format and the early returns of the
    // column fill must all leave the count unchanged.
    const unsigned long long launches = gpurt::control::launchCount();
    for (uint32_t a : {0u, 16u, 40u}) {
        uint32_t status = 0;
        Result r = run(0, 8, 8, a, 0, 0, &status);
        EXPECT_EQ(status, 14u) << a;
        for (uint8_t byte : r.buffer) ASSERT_EQ(byte, kGuard) << "apron " << a;
    }
    EXPECT_EQ(gpurt::control::launchCount(), launches);
    uint32_t status = 0;
    run(5, 8, 8, 2, 0, 0, &status);
    EXPECT_EQ(status, 14u);
    // The column fill alone: other formats return at once, without a launch.
    EXPECT_EQ(launchFillAppron(5, nullptr, 0, 10, 10, 2, 0), 0);
    // The format is looked at before the apron: format 9 with an apron of 40 returns 0, whereas
    // format 0 with an apron of 16 throws.
    EXPECT_EQ(launchFillAppron(9, nullptr, 0, 10, 10, 40, 0), 0);
    EXPECT_EQ(gpurt::control::launchCount(), launches);
    EXPECT_THROW(launchFillAppron(0, nullptr, 0, 10, 10, 16, 0), orvaException);
}

TEST_F(Appron, LaunchFailuresCarryTheKernelsLabel) {
    // The same copy fails for either label, so it launches both kernels. The trace is opened and
    // closed once per label to keep the two messages apart.
    for (const char* label : {"GPUCopyWithOffset", "GPUFillAppron"}) {
        openTrace();
        gpurt::control::failNextLaunch(gpurt::ErrorLaunchOutOfResources, label);
        uint32_t status = 0;
        run(0, 8, 8, 2, 0, 0, &status);
        EXPECT_EQ(status, 14u);
        traceFlushBlock();
        // Compared as a whole, so any further trace line from the failed copy would break the test
        // too.
        EXPECT_EQ(closeTrace(), std::string("\t") + label + " failure: " +
                                    gpurt::getErrorString(gpurt::ErrorLaunchOutOfResources) + "\n\n" + threadLine());
    }
}

// Plain reference of the split: plane c, pixel p = source sample 3p + c.
TEST_F(Appron, ColorChannelSplit) {
    for (uint32_t format : {7u, 8u})
        for (uint32_t width : {1u, 5u, 64u, 130u}) {
            const uint32_t height = 18;
            // The planes use the pitch of format 2 for both sources, since their samples take two
            // bytes either way. Pitches are in bytes, hence the division by 2 wherever they index
            // 16-bit samples.
            const uint32_t srcPitch = surfacePitch(format, width), planePitch = surfacePitch(2, width);
            std::vector<uint16_t> host(srcPitch / 2 * height);
            std::mt19937 rng(width + format);
            // Format 7 gets 12-bit samples and format 8 full 16-bit ones. Row padding is filled
            // with random values as well, so reading past a row's last pixel would not pass as
            // zeros.
            for (auto& v : host) v = uint16_t(rng() & (format == 7 ? 0xFFF : 0xFFFF));
            void *src = nullptr, *planes[3] = {};
            ASSERT_EQ(gpurt::malloc(&src, size_t(srcPitch) * height), gpurt::Success);
            gpurt::memcpy(src, host.data(), size_t(srcPitch) * height, gpurt::MemcpyHostToDevice);
            for (auto& p : planes) ASSERT_EQ(gpurt::malloc(&p, size_t(planePitch) * height), gpurt::Success);
            EXPECT_EQ(launchColorChannelSplit(format, planes[0], planes[1], planes[2], planePitch, src, srcPitch,
                                              width, height),
                      0);
            synchronizeGlobalStream();
            for (int c = 0; c < 3; ++c) {
                std::vector<uint16_t> plane(planePitch / 2 * height);
                gpurt::memcpy(plane.data(), planes[c], size_t(planePitch) * height, gpurt::MemcpyDeviceToHost);
                for (uint32_t r = 0; r < height; ++r)
                    for (uint32_t p = 0; p < width; ++p)
                        ASSERT_EQ(plane[r * planePitch / 2 + p], host[r * srcPitch / 2 + 3 * p + c])
                            << "format " << format << " width " << width << " plane " << c << " row " << r;
            }
            for (auto& p : planes) gpurt::free(p);
            gpurt::free(src);
        }
    try {
        // The null pointers are enough because the format is expected to be refused first. If
        // nothing is thrown, ADD_FAILURE reports it. The file and line carried by the exception
        // are compared exactly and so count as part of the result.
        launchColorChannelSplit(5, nullptr, nullptr, nullptr, 4, nullptr, 4, 1, 1);
        ADD_FAILURE() << "format 5 accepted";
    } catch (const orvaException& e) {
        EXPECT_EQ(e.status(), 14u);
        EXPECT_STREQ(e.file(), "ColorChannelsSplit");
        EXPECT_EQ(e.line(), 119u);
    }
}

}  // namespace
