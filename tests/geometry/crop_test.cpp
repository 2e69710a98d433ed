// The crop component: rectangles against the same rectangle cut on the
// host (each destination row is the source bytes from the rectangle's
// left edge up to the destination pitch), its refusals, the full-size alias
// and its memory.
#include <gtest/gtest.h>

#include <string>

#include "geometry/geometry_fixture.h"
#include "orvaexception.h"
#include "orvanta_affine/geometrylaunch.h"
#include "orvanta_crop/crop.h"

namespace {

using geomtest::HostImage;

// Cuts rectangles through the public crop calls on a test device and compares the result with the
// same cut made on the host. A typical test uploads a seeded random image, creates a component,
// which hands back a destination record it owns, transforms, and then reads that record. The
// record changes with each transform, so size, pitch and address are checked after the call.
// Launch counts and forced launch failures show which kernel ran, or that none did.
class Crop : public orvatest::DeviceTest {};

// The expected destination: row r of each plane is the destination pitch's
// worth of source row top + r from byte x * E, bytes past the end of the
// source pitch 0.
HostImage cutOnHost(const HostImage& src, uint32_t x, uint32_t top, uint32_t cw, uint32_t ch) {
    // The constructor sets the pitch for the cropped width, so out.pitch is the destination's
    // pitch and not the source's.
    HostImage out(src.format, cw, ch);
    const size_t left = size_t(x) * geomtest::pixelBytes(src.format);
    // The inner loop runs to the pitch and not to the last pixel, so the padding is expected to
    // hold source bytes too. With a 600-byte source row, left = 79 and a destination pitch of 524,
    // i = 521 is the first index past the source row. The last three bytes are therefore 0;
    // without the test they would come from the next row, or from beyond the buffer on the last
    // one.
    for (uint32_t p = 0; p < src.planes; ++p)
        for (uint32_t r = 0; r < ch; ++r)
            for (uint32_t i = 0; i < out.pitch; ++i)
                out.row(p, r)[i] = left + i < src.pitch ? src.row(p, top + r)[left + i] : 0;
    return out;
}

// One rectangle: the source's format and size, the left top corner and size of the cut in pixels,
// and the kernel it must reach.
struct CropCase {
    uint32_t format, width, height, x, y, cw, ch;
    const char* kernel;  // the kernel the launcher picks
};

// Each case crops twice: the first run checks layout and bytes, the second only which kernel was
// launched.
TEST_F(Crop, RectanglesMatchTheHostCut) {
    // The expected kernel follows from the left edge in bytes modulo 4. A multiple of 4 takes
    // CropKernel: RGB8 at x = 4 starts at byte 12. Otherwise formats with 16-bit samples take
    // CropKernelRem16, such as I16 at x = 5 (byte 10), and the 8-bit formats take CropKernelRem,
    // even when the remainder is 2, as for I8 at x = 2.
    const CropCase cases[] = {
        {ORVA_I8, 37, 9, 0, 2, 13, 5, "CropKernel"},
        {ORVA_I8, 37, 9, 1, 2, 13, 5, "CropKernelRem"},
        {ORVA_I8, 37, 9, 2, 0, 13, 9, "CropKernelRem"},
        {ORVA_I8, 37, 9, 3, 1, 34, 8, "CropKernelRem"},
        {ORVA_I8, 37, 9, 4, 1, 33, 8, "CropKernel"},
        {ORVA_RGB8, 21, 7, 1, 1, 19, 5, "CropKernelRem"},
        {ORVA_RGB8, 21, 7, 2, 1, 5, 5, "CropKernelRem"},
        {ORVA_RGB8, 21, 7, 3, 0, 18, 7, "CropKernelRem"},
        {ORVA_RGB8, 21, 7, 4, 6, 17, 1, "CropKernel"},
        {ORVA_I12, 15, 6, 4, 1, 11, 4, "CropKernel"},
        {ORVA_I16, 15, 6, 5, 1, 10, 4, "CropKernelRem16"},
        {ORVA_I10, 15, 6, 1, 0, 14, 6, "CropKernelRem16"},
        {ORVA_I14, 15, 6, 14, 5, 1, 1, "CropKernel"},
        {ORVA_RGB12_PLANAR, 15, 6, 3, 2, 12, 4, "CropKernelRem16"},
        {ORVA_RGB16_PLANAR, 15, 6, 2, 2, 13, 3, "CropKernel"},
        // 130 destination words: two blocks of the realigning kernel, no
        // seam at word 124; the rectangle ends at the source row's end.
        {ORVA_I8, 600, 40, 79, 3, 521, 37, "CropKernelRem"},
        {ORVA_RGB8, 200, 40, 27, 33, 173, 7, "CropKernelRem"},
        // Destinations from 4 MiB on are written with streaming stores.
        {ORVA_I8, 4100, 1100, 1, 3, 4001, 1050, "CropKernelRem"},
        {ORVA_I16, 2100, 1100, 6, 0, 2002, 1100, "CropKernel"},
    };
    for (const CropCase& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + ", x " + std::to_string(c.x) + ", " +
                     std::to_string(c.cw) + " x " + std::to_string(c.ch));
        // A source of its own block, read up to its last byte.
        geomtest::TightSurface src(c.format, c.width, c.height);
        // The seed depends only on the case, so a failing case can be repeated with the same
        // pixels.
        const HostImage in = geomtest::randomImage(c.format, c.width, c.height, c.x * 7 + c.cw);
        geomtest::upload(src.surface, in);
        orvaCropHandle_t crop = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        // The maximum destination is the whole source size, so a smaller cut leaves room behind
        // its last row where stray writes can be seen.
        ASSERT_EQ(orvaCropCreate(&crop, c.width, c.height, c.width, c.height, src.handle(), &dst), ORVA_OK);
        // The fill has to sit between create and transform: create supplies the memory, and the
        // guard check below relies on the pattern being there before the kernel writes.
        geomtest::fillAll(*dst, 0x5A);
        ASSERT_EQ(orvaCropTransform(crop, c.width, c.height, c.x, c.y, c.cw, c.ch), ORVA_OK);
        EXPECT_EQ(dst->width, c.cw);
        EXPECT_EQ(dst->height, c.ch);
        // The pitch is that of the cropped width, not that of the maximum width the memory was
        // allocated for.
        EXPECT_EQ(dst->pitch, surfacePitch(c.format, c.cw));
        const std::vector<uint8_t> all = geomtest::readAll(*dst);
        // Whole byte arrays are compared, so the padding at the end of each row counts as well as
        // the pixels.
        EXPECT_EQ(geomtest::imageIn(all, *dst).bytes, cutOnHost(in, c.x, c.y, c.cw, c.ch).bytes);
        EXPECT_EQ(geomtest::changedOutside(all, *dst, 0x5A), 0u);
        // The same crop again, its kernel made to fail at launch.
        gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, c.kernel);
        // The failure is armed for one kernel name only. If the launcher picked another kernel,
        // the crop would succeed and this expectation would fail.
        EXPECT_EQ(orvaCropTransform(crop, c.width, c.height, c.x, c.y, c.cw, c.ch), ORVA_INTERNAL_ERROR);
        gpurt::control::reset();  // disarms a launch failure that found no such kernel
        ASSERT_EQ(orvaCropDestroy(crop), ORVA_OK);
    }
}

// Refusals come before anything changes: the destination keeps its
// layout and nothing is launched.
TEST_F(Crop, RefusalsLeaveTheDestination) {
    orvatest::OwnedSurface src(ORVA_I8, 640, 480);
    orvaCropHandle_t crop = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(orvaCropCreate(&crop, 640, 480, 320, 240, src.handle(), &dst), ORVA_OK);
    // A successful crop first gives the record a 100 x 50 layout that differs from its 320 x 240
    // maximum, so a refusal that reset or rewrote it would show.
    ASSERT_EQ(orvaCropTransform(crop, 640, 480, 10, 10, 100, 50), ORVA_OK);
    // The rows with 4294967295 guard the bounds check against wrap-around: in 32 bits 4294967295 +
    // 1 is 0, which would pass a plain comparison with the width or height. The row with x = 600
    // goes over by one pixel, 600 + 41 = 641 against 640.
    struct Refusal {
        uint32_t width, height, x, y, cw, ch;
        orvaStatus_t status;
        const char* message;  // traced line, or null
    } refusals[] = {
        {641, 480, 0, 0, 1, 1, ORVA_INVALID_SIZE, "Input width does not match surface width"},
        {640, 479, 0, 0, 1, 1, ORVA_INVALID_SIZE, "Input height does not match surface height"},
        {640, 480, 4294967295u, 0, 1, 1, ORVA_INVALID_SIZE,
         "Invalid crop parameters: (leftTopCoordsX + croppedWidth) > width"},
        {640, 480, 0, 4294967295u, 1, 1, ORVA_INVALID_SIZE,
         "Invalid crop parameters: (leftTopCoordsY + croppedHeight) > height"},
        {640, 480, 600, 0, 41, 1, ORVA_INVALID_SIZE,
         "Invalid crop parameters: (leftTopCoordsX + croppedWidth) > width"},
        {640, 480, 0, 0, 0, 10, ORVA_INVALID_SIZE, nullptr},
        {640, 480, 0, 0, 10, 0, ORVA_INVALID_SIZE, nullptr},
        {640, 480, 0, 0, 321, 10, ORVA_INVALID_SIZE, nullptr},  // above the maximum destination
        {640, 480, 0, 0, 640, 480, ORVA_INVALID_SIZE, nullptr}, // full size, above it too
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.cw) + " x " +
                     std::to_string(r.ch));
        // The record is copied by value because dst points at the live one, which the call could
        // change.
        const orvaDeviceSurfaceBuffer before = *dst;
        const auto launches = gpurt::control::launchCount();
        std::string text;
        {
            // The block limits the capture to this one call, and the text is copied out before the
            // capture object goes away.
            orvatest::TraceCapture trace("crop");
            EXPECT_EQ(orvaCropTransform(crop, r.width, r.height, r.x, r.y, r.cw, r.ch), r.status);
            text = trace.text();
        }
        // Rows without a message check only the status and the unchanged record.
        if (r.message) {
            EXPECT_NE(text.find(std::string(r.message) + "\n"), std::string::npos) << text;
        }
        // An equal count shows that the refusal came before any kernel was launched.
        EXPECT_EQ(gpurt::control::launchCount(), launches);
        EXPECT_EQ(dst->width, before.width);
        EXPECT_EQ(dst->height, before.height);
        EXPECT_EQ(dst->pitch, before.pitch);
        EXPECT_EQ(dst->memory.cell, before.memory.cell);
        EXPECT_EQ(dst->memory.offset, before.memory.offset);
    }
    ASSERT_EQ(orvaCropDestroy(crop), ORVA_OK);
}

// A crop of the full size copies nothing: the record is pointed at the source's memory. The
// component must still keep its own buffer for the next smaller crop.
TEST_F(Crop, FullSizeAliasesThenOwnMemoryAgain) {
    orvatest::OwnedSurface src(ORVA_RGB8, 64, 48);
    const HostImage in = geomtest::randomImage(ORVA_RGB8, 64, 48, 3);
    geomtest::upload(src.surface, in);
    orvaCropHandle_t crop = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(orvaCropCreate(&crop, 64, 48, 64, 48, src.handle(), &dst), ORVA_OK);
    // Taken before the first transform, while the record still points at the component's own
    // buffer.
    uint8_t* own = dst->data();
    const auto launches = gpurt::control::launchCount();
    ASSERT_EQ(orvaCropTransform(crop, 64, 48, 0, 0, 64, 48), ORVA_OK);
    EXPECT_EQ(gpurt::control::launchCount(), launches);
    EXPECT_EQ(dst->data(), src.surface.data());
    EXPECT_EQ(dst->width, 64u);
    EXPECT_EQ(dst->height, 48u);
    // An alias must take over the source's pitch along with its address, or rows after the first
    // would be read from the wrong place.
    EXPECT_EQ(dst->pitch, src.surface.pitch);
    // A source change keeps the alias on the old source.
    orvatest::OwnedSurface other(ORVA_RGB8, 64, 48);
    // Changing the source only affects later transforms; the record is not redirected until the
    // next one.
    ASSERT_EQ(orvaCropChangeSrcBuffer(crop, other.handle()), ORVA_OK);
    EXPECT_EQ(dst->data(), src.surface.data());
    // The next smaller crop writes into the component's own buffer.
    ASSERT_EQ(orvaCropChangeSrcBuffer(crop, src.handle()), ORVA_OK);
    ASSERT_EQ(orvaCropTransform(crop, 64, 48, 1, 1, 63, 47), ORVA_OK);
    // Getting the same address back shows that aliasing neither replaced nor lost the component's
    // buffer.
    EXPECT_EQ(dst->data(), own);
    EXPECT_EQ(geomtest::imageIn(geomtest::readAll(*dst), *dst).bytes, cutOnHost(in, 1, 1, 63, 47).bytes);
    ASSERT_EQ(orvaCropDestroy(crop), ORVA_OK);
}

// A planar destination finds its planes 1 and 2 from its own maximum size:
// with maxima below the source's a full-size crop copies.
TEST_F(Crop, PlanarFullSizeWithSmallerMaximaCopies) {
    for (uint32_t format : {13u, 14u}) {
        orvatest::OwnedSurface src(format, 40, 30);
        // The current size drops below the 40 x 30 maximum, so that a full-size crop of 20 x 10
        // fits a destination with smaller maxima.
        src.surface.setSize(20, 10);
        const HostImage in = geomtest::randomImage(format, 20, 10, format);
        geomtest::upload(src.surface, in);
        orvaCropHandle_t crop = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        // Planes lie maximum pitch times maximum height apart. With 2-byte samples that is 48 * 30
        // = 1440 bytes here against 80 * 30 = 2400 in the source, so an alias would find plane 1
        // in the middle of the source's plane 0.
        ASSERT_EQ(orvaCropCreate(&crop, 40, 30, 24, 30, src.handle(), &dst), ORVA_OK);
        uint8_t* own = dst->data();
        const auto launches = gpurt::control::launchCount();
        ASSERT_EQ(orvaCropTransform(crop, 20, 10, 0, 0, 20, 10), ORVA_OK);
        // One launch for each of the three planes.
        EXPECT_EQ(gpurt::control::launchCount(), launches + 3);
        EXPECT_EQ(dst->data(), own);
        // The cut covers the entire image, so the uploaded bytes are the expected result without a
        // host cut.
        EXPECT_EQ(geomtest::imageIn(geomtest::readAll(*dst), *dst).bytes, in.bytes);
        ASSERT_EQ(orvaCropDestroy(crop), ORVA_OK);

        // Equal maxima: the planes coincide, the crop aliases.
        ASSERT_EQ(orvaCropCreate(&crop, 40, 30, 40, 30, src.handle(), &dst), ORVA_OK);
        ASSERT_EQ(orvaCropTransform(crop, 20, 10, 0, 0, 20, 10), ORVA_OK);
        EXPECT_EQ(dst->data(), src.surface.data());
        // The address of the last plane is compared too, since an equal base address alone would
        // not show that the plane spacing agrees.
        EXPECT_EQ(dst->plane2(), src.surface.plane2());
        ASSERT_EQ(orvaCropDestroy(crop), ORVA_OK);
    }
}

TEST_F(Crop, CreateRefusalsAndMemory) {
    orvatest::OwnedSurface src(ORVA_I16, 100, 50);
    // These records get a size and format but no device memory in this test; they serve only calls
    // that must be refused.
    orvaDeviceSurfaceBuffer wide(65536, 4, ORVA_I8), tall(4, 65536, ORVA_I8), rgb16(8, 8, ORVA_RGB16);
    // The expected status depends on what is wrong: a maximum source size that disagrees with the
    // record (99 against 100) is an invalid value, while a destination above the source (101
    // against 100) or a side of 65536 is an invalid size.
    struct Case {
        orvaDeviceSurfaceBufferHandle_t source;
        uint32_t msw, msh, mdw, mdh;
        orvaStatus_t status;
    } cases[] = {
        {&wide, 65536, 4, 4, 4, ORVA_INVALID_SIZE},
        {&tall, 4, 65536, 4, 4, ORVA_INVALID_SIZE},
        {src.handle(), 99, 50, 10, 10, ORVA_INVALID_VALUE},
        {src.handle(), 100, 51, 10, 10, ORVA_INVALID_VALUE},
        {src.handle(), 100, 50, 101, 10, ORVA_INVALID_SIZE},
        {src.handle(), 100, 50, 10, 51, ORVA_INVALID_SIZE},
        {&rgb16, 8, 8, 8, 8, ORVA_UNSUPPORTED_SURFACE},
        {nullptr, 8, 8, 8, 8, ORVA_INVALID_VALUE},
    };
    for (const Case& c : cases) {
        // Recognisable non-null values that are never dereferenced: a refused create must leave
        // both output arguments as they were, not set them to null.
        orvaCropHandle_t crop = reinterpret_cast<orvaCropHandle_t>(0x1);
        orvaDeviceSurfaceBufferHandle_t dst = reinterpret_cast<orvaDeviceSurfaceBufferHandle_t>(0x2);
        EXPECT_EQ(orvaCropCreate(&crop, c.msw, c.msh, c.mdw, c.mdh, c.source, &dst), c.status);
        EXPECT_EQ(crop, reinterpret_cast<orvaCropHandle_t>(0x1));
        EXPECT_EQ(dst, reinterpret_cast<orvaDeviceSurfaceBufferHandle_t>(0x2));
    }
    orvaCropHandle_t crop = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    EXPECT_EQ(orvaCropCreate(&crop, 100, 50, 33, 7, src.handle(), nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaCropCreate(nullptr, 100, 50, 33, 7, src.handle(), &dst), ORVA_INVALID_VALUE);
    // Makes the first device allocation fail. Both handles must still be null afterwards, and the
    // same create must succeed once the failure is used up.
    gpurt::control::failCall(gpurt::control::Call::Malloc, 1, gpurt::ErrorMemoryAllocation);
    EXPECT_EQ(orvaCropCreate(&crop, 100, 50, 33, 7, src.handle(), &dst), ORVA_INSUFFICIENT_DEVICE_MEMORY);
    EXPECT_EQ(crop, nullptr);
    EXPECT_EQ(dst, nullptr);
    ASSERT_EQ(orvaCropCreate(&crop, 100, 50, 33, 7, src.handle(), &dst), ORVA_OK);
    unsigned bytes = 0;
    ASSERT_EQ(orvaCropGetAllocatedGpuMemorySize(crop, &bytes), ORVA_OK);
    // The reported size is rounded up to a multiple of 128. With a pitch of 68 bytes, 68 * 7 = 476
    // becomes 512.
    EXPECT_EQ(bytes, (surfacePitch(ORVA_I16, 33) * 7 + 127) / 128 * 128);
    EXPECT_EQ(dst->maxWidth, 33u);
    EXPECT_EQ(dst->maxHeight, 7u);
    // Until the first transform the current size equals the maximum.
    EXPECT_EQ(dst->width, 33u);
    ASSERT_EQ(orvaCropDestroy(crop), ORVA_OK);
    // A destroyed handle has to be recognised and refused by later calls, a second destroy
    // included.
    EXPECT_EQ(orvaCropDestroy(crop), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaCropTransform(crop, 100, 50, 0, 0, 1, 1), ORVA_INVALID_HANDLE);
}

TEST_F(Crop, SourceChanges) {
    // Each rejected replacement differs from the first source in one property: narrow in its
    // width, other in its format.
    orvatest::OwnedSurface src(ORVA_I12, 30, 20), same(ORVA_I12, 30, 20), narrow(ORVA_I12, 29, 20),
        other(ORVA_I16, 30, 20);
    orvaCropHandle_t crop = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(orvaCropCreate(&crop, 30, 20, 10, 10, src.handle(), &dst), ORVA_OK);
    EXPECT_EQ(orvaCropChangeSrcBuffer(crop, narrow.handle()), ORVA_INVALID_SIZE);
    EXPECT_EQ(orvaCropChangeSrcBuffer(crop, other.handle()), ORVA_UNSUPPORTED_SURFACE);
    EXPECT_EQ(orvaCropChangeSrcBuffer(crop, nullptr), ORVA_INVALID_VALUE);
    ASSERT_EQ(orvaCropChangeSrcBuffer(crop, same.handle()), ORVA_OK);
    // Only the replacement receives this image. The first source is never filled here, so a crop
    // that still read from it would not match.
    const HostImage in = geomtest::randomImage(ORVA_I12, 30, 20, 12);
    geomtest::upload(same.surface, in);
    ASSERT_EQ(orvaCropTransform(crop, 30, 20, 3, 4, 10, 10), ORVA_OK);
    EXPECT_EQ(geomtest::imageIn(geomtest::readAll(*dst), *dst).bytes, cutOnHost(in, 3, 4, 10, 10).bytes);
    ASSERT_EQ(orvaCropDestroy(crop), ORVA_OK);
}

// The launcher serves formats 0 to 5, 13 and 14 only.
TEST_F(Crop, LauncherRefusesOtherFormats) {
    // The launcher is called directly because creating a component for this format is already
    // refused, which would keep the call from reaching it.
    orvatest::OwnedSurface src(ORVA_RGB16, 8, 8), dst(ORVA_RGB16, 8, 8);
    const GeometryPlanes planes{{src.surface.data(), nullptr, nullptr}, {dst.surface.data(), nullptr, nullptr}};
    for (uint32_t format : {6u, 7u, 8u, 9u, 10u, 11u, 12u}) {
        try {
            launchCrop(format, planes, 48, 48, 1, 0, 12, 8);
            // Reached only when the launcher accepted the format without throwing.
            ADD_FAILURE() << format;
        } catch (const orvaException& e) {
            // The exception's status, file name and line number are all pinned, so a change to any
            // of them has to be matched here.
            EXPECT_EQ(e.status(), ORVA_INTERNAL_ERROR);
            EXPECT_STREQ(e.file(), "cropKernelCode");
            EXPECT_EQ(e.line(), 364u);
        }
    }
}

TEST_F(Crop, TraceLinesAndLaunchFailure) {
    orvatest::OwnedSurface src(ORVA_I8, 16, 16);
    orvaCropHandle_t crop = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    std::string text;
    {
        orvatest::TraceCapture trace("crop");
        ASSERT_EQ(orvaCropCreate(&crop, 16, 16, 8, 8, src.handle(), &dst), ORVA_OK);
        // No kernel name is given, so the failure applies to whichever kernel is launched next.
        gpurt::control::failNextLaunch(gpurt::ErrorInvalidConfiguration);
        EXPECT_EQ(orvaCropTransform(crop, 16, 16, 1, 2, 3, 4), ORVA_INTERNAL_ERROR);
        // Destroy stays inside the captured block because its trace lines are among those expected
        // below.
        ASSERT_EQ(orvaCropDestroy(crop), ORVA_OK);
        text = trace.text();
    }
    // Each line is searched for on its own, so their order is not checked. The closing newline
    // keeps a value from matching the start of a longer one, such as 3 within 33.
    for (const char* line :
         {"Crop. Create\n", "\tmax source width: 16\n", "\tmax destination height: 8\n", "Crop. Transform\n",
          "\tleft top x coordinate: 1\n", "\tleft top y coordinate: 2\n", "\tcropped width: 3\n",
          "\tcropped height: 4\n", "\tCrop failure: invalid configuration argument\n",
          "\tStatus: ORVA_INTERNAL_ERROR\n", "Crop. Destroy\n", "Crop. Destroyed.\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

}  // namespace
