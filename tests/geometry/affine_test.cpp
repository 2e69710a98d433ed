// The affine component's life cycle: masks and destination sizes, the
// type tests, the type-0 alias, refusals that leave the destination as it
// was, kernel choice, launch failures and trace lines.
#include <gtest/gtest.h>

#include <string>

#include "geometry/geometry_fixture.h"
#include "orvaexception.h"
#include "orvanta_affine/geometrylaunch.h"

namespace {

using geomtest::HostImage;

class Affine : public orvatest::DeviceTest {
protected:
    orvaAffineHandle_t create(uint32_t mask, orvatest::OwnedSurface& src) {
        orvaAffineHandle_t h = nullptr;
        EXPECT_EQ(orvaAffineCreate(&h, mask, src.surface.maxWidth, src.surface.maxHeight, src.handle(), &dst),
                  ORVA_OK);
        return h;
    }
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
};

// Destination maxima and the types each mask allows (every type of 0..64
// and a few that are not single bits).
TEST_F(Affine, MasksGiveSizesAndAllowedTypes) {
    struct Case {
        uint32_t mask;
        uint32_t maxW, maxH;  // of the destination for a 1920 x 1080 source
        std::vector<uint32_t> allowed;
    } cases[] = {
        {0, 1920, 1080, {0, 1, 2, 4}},
        {7, 1920, 1080, {0, 1, 2, 4}},
        {8, 1080, 1920, {8}},
        {9, 1920, 1920, {0, 1, 8}},
        {2 | 64, 1920, 1920, {2, 64}},
        {16 | 32, 1080, 1920, {16, 32}},
        {127, 1920, 1920, {0, 1, 2, 4, 8, 16, 32, 64}},
    };
    const uint32_t candidates[] = {0, 1, 2, 3, 4, 5, 6, 8, 12, 16, 24, 32, 48, 64, 96, 127, 128, 256, 0x80000001u};
    for (const Case& c : cases) {
        SCOPED_TRACE("mask " + std::to_string(c.mask));
        orvatest::OwnedSurface src(ORVA_I8, 1920, 1080);
        orvaAffineHandle_t h = create(c.mask, src);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(dst->maxWidth, c.maxW);
        EXPECT_EQ(dst->maxHeight, c.maxH);
        EXPECT_EQ(dst->maxPitch, surfacePitch(ORVA_I8, c.maxW));
        unsigned bytes = 0;
        ASSERT_EQ(orvaAffineGetAllocatedGpuMemorySize(h, &bytes), ORVA_OK);
        EXPECT_EQ(bytes, (uint64_t(c.maxW) * c.maxH + 127) / 128 * 128);
        for (uint32_t type : candidates) {
            SCOPED_TRACE("type " + std::to_string(type));
            const bool allowed = std::find(c.allowed.begin(), c.allowed.end(), type) != c.allowed.end();
            EXPECT_EQ(orvaAffineTransform(h, orvaAffineType_t(type), 1920, 1080),
                      allowed ? ORVA_OK : ORVA_INVALID_VALUE);
            if (allowed && type >= 8) {
                EXPECT_EQ(dst->width, 1080u);
                EXPECT_EQ(dst->height, 1920u);
                EXPECT_EQ(dst->pitch, surfacePitch(ORVA_I8, 1080));
            }
        }
        ASSERT_EQ(orvaAffineDestroy(h), ORVA_OK);
    }
}

// The refusals of the transform change nothing: not the destination's
// size, pitch or memory, and nothing is launched.
TEST_F(Affine, RefusalsLeaveTheDestination) {
    orvatest::OwnedSurface src(ORVA_I12, 64, 32);
    orvaAffineHandle_t h = create(1, src);
    ASSERT_EQ(orvaAffineTransform(h, ORVA_AFFINE_FLIP, 64, 32), ORVA_OK);
    struct Refusal {
        uint32_t type, width, height;
        orvaStatus_t status;
        const char* message;
    } refusals[] = {
        {3, 64, 32, ORVA_INVALID_VALUE, "Mismatch transform mask and affine type"},
        {2, 64, 32, ORVA_INVALID_VALUE, "Mismatch transform mask and affine type"},
        {129, 64, 32, ORVA_INVALID_VALUE, "Mismatch transform mask and affine type"},
        {1, 63, 32, ORVA_INVALID_SIZE, "Input width does not match surface width"},
        {1, 64, 33, ORVA_INVALID_SIZE, "Input height does not match surface height"},
    };
    src.surface.setSize(64, 32);
    for (const Refusal& r : refusals) {
        SCOPED_TRACE("type " + std::to_string(r.type));
        const orvaDeviceSurfaceBuffer before = *dst;
        const auto launches = gpurt::control::launchCount();
        std::string text;
        {
            orvatest::TraceCapture trace("affine");
            EXPECT_EQ(orvaAffineTransform(h, orvaAffineType_t(r.type), r.width, r.height), r.status);
            text = trace.text();
        }
        EXPECT_NE(text.find(std::string(r.message) + "\n"), std::string::npos) << text;
        EXPECT_EQ(gpurt::control::launchCount(), launches);
        EXPECT_EQ(dst->width, before.width);
        EXPECT_EQ(dst->height, before.height);
        EXPECT_EQ(dst->pitch, before.pitch);
        EXPECT_EQ(dst->memory.offset, before.memory.offset);
        EXPECT_EQ(dst->memory.cell, before.memory.cell);
    }
    ASSERT_EQ(orvaAffineDestroy(h), ORVA_OK);
}

TEST_F(Affine, TypeZeroAliasesUntilTheNextTransform) {
    orvatest::OwnedSurface src(ORVA_RGB8, 40, 20), other(ORVA_RGB8, 40, 20);
    src.surface.setSize(33, 17);
    const HostImage in = geomtest::randomImage(ORVA_RGB8, 33, 17, 4);
    geomtest::upload(src.surface, in);
    orvaAffineHandle_t h = create(7, src);
    uint8_t* own = dst->data();
    const auto launches = gpurt::control::launchCount();
    ASSERT_EQ(orvaAffineTransform(h, orvaAffineType_t(0), 33, 17), ORVA_OK);
    EXPECT_EQ(gpurt::control::launchCount(), launches);
    EXPECT_EQ(dst->data(), src.surface.data());
    EXPECT_EQ(dst->width, 33u);
    EXPECT_EQ(dst->height, 17u);
    EXPECT_EQ(dst->pitch, src.surface.pitch);
    EXPECT_EQ(dst->maxWidth, 40u);
    EXPECT_EQ(dst->maxPitch, src.surface.maxPitch);
    EXPECT_EQ(dst->pitchAlignment, 4u);
    // A source change leaves the alias on the old source.
    ASSERT_EQ(orvaAffineChangeSrcBuffer(h, other.handle()), ORVA_OK);
    EXPECT_EQ(dst->data(), src.surface.data());
    ASSERT_EQ(orvaAffineChangeSrcBuffer(h, src.handle()), ORVA_OK);
    // A flip writes into the component's own buffer again.
    ASSERT_EQ(orvaAffineTransform(h, ORVA_AFFINE_FLIP, 33, 17), ORVA_OK);
    EXPECT_EQ(dst->data(), own);
    const HostImage got = geomtest::imageIn(geomtest::readAll(*dst), *dst);
    for (uint32_t r = 0; r < 17; ++r)
        ASSERT_EQ(std::memcmp(got.row(0, r), in.row(0, 16 - r), in.pitch), 0) << "row " << r;
    ASSERT_EQ(orvaAffineDestroy(h), ORVA_OK);
}

// The small examples with their written-out results.
TEST_F(Affine, SmallExamples) {
    struct Example {
        uint32_t format, width, height, type;
        std::vector<uint16_t> in, out;  // samples row by row (8-bit formats: bytes)
        uint32_t outWidth;
    } examples[] = {
        {ORVA_I8, 3, 2, 16, {1, 2, 3, 4, 5, 6}, {6, 3, 5, 2, 4, 1}, 2},
        {ORVA_I8, 3, 2, 8, {1, 2, 3, 4, 5, 6}, {3, 6, 2, 5, 1, 4}, 2},
        {ORVA_I8, 3, 2, 32, {1, 2, 3, 4, 5, 6}, {4, 1, 5, 2, 6, 3}, 2},
        {ORVA_I8, 3, 2, 64, {1, 2, 3, 4, 5, 6}, {1, 4, 2, 5, 3, 6}, 2},
        // Flop of a gray row of width 5: the pitch's three bytes after it are 0.
        {ORVA_I8, 5, 1, 2, {10, 11, 12, 13, 14}, {14, 13, 12, 11, 10}, 5},
        // Rotation 180 of a 16-bit row of width 3.
        {ORVA_I16, 3, 1, 4, {100, 200, 65535}, {65535, 200, 100}, 3},
        // 12-bit flop: even widths keep the low 12 bits, odd widths every bit.
        {ORVA_I12, 2, 1, 2, {0xF123, 0x8FFF}, {0x0FFF, 0x0123}, 2},
        {ORVA_I12, 3, 1, 2, {0xF123, 0x8FFF, 0x1000}, {0x1000, 0x8FFF, 0xF123}, 3},
        {ORVA_I12, 2, 1, 4, {0xF123, 0x8FFF}, {0x0FFF, 0x0123}, 2},
        {ORVA_I12, 2, 1, 1, {0xF123, 0x8FFF}, {0xF123, 0x8FFF}, 2},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE("format " + std::to_string(e.format) + ", type " + std::to_string(e.type));
        orvatest::OwnedSurface src(e.format, e.width, e.height);
        HostImage in(e.format, e.width, e.height);
        const uint32_t E = geomtest::pixelBytes(e.format);
        std::fill(in.bytes.begin(), in.bytes.end(), 0xEE);  // padding bytes too
        for (size_t i = 0; i < e.in.size(); ++i)
            std::memcpy(in.row(0, uint32_t(i / e.width)) + (i % e.width) * E, &e.in[i], E);
        geomtest::upload(src.surface, in);
        orvaAffineHandle_t h = create(127, src);
        geomtest::fillAll(*dst, 0x77);
        ASSERT_EQ(orvaAffineTransform(h, orvaAffineType_t(e.type), e.width, e.height), ORVA_OK);
        const HostImage got = geomtest::imageIn(geomtest::readAll(*dst), *dst);
        ASSERT_EQ(got.width, e.outWidth);
        for (size_t i = 0; i < e.out.size(); ++i) {
            uint16_t v = 0;
            std::memcpy(&v, got.row(0, uint32_t(i / e.outWidth)) + (i % e.outWidth) * E, E);
            EXPECT_EQ(v, e.out[i]) << "sample " << i;
        }
        // Padding after the row: 0 for flop and rotation 180; flip carries
        // the source's bytes.
        const uint8_t pad = e.type == 1 ? 0xEE : 0;
        if (e.type <= 4) {
            for (uint32_t r = 0; r < got.height; ++r)
                for (uint32_t b = got.width * E; b < got.pitch; ++b) EXPECT_EQ(got.row(0, r)[b], pad) << b;
        }
        ASSERT_EQ(orvaAffineDestroy(h), ORVA_OK);
    }
}

// The launcher's choice of kernel by format and width, seen through a
// launch failure armed for that kernel alone, and the traced label.
TEST_F(Affine, KernelChoiceAndLaunchFailure) {
    struct Case {
        uint32_t format, width, type;
        const char* kernel;
        const char* label;
    } cases[] = {
        {ORVA_I8, 8, 1, "FlipKernel", "Mirror"},
        {ORVA_I8, 8, 2, "FlopGrayKernel", "Mirror"},
        {ORVA_I8, 7, 2, "FlopGrayRemKernel", "Mirror"},
        {ORVA_I12, 6, 2, "FlopKernel16", "Mirror"},
        {ORVA_I16, 5, 2, "FlopRemKernel16", "Mirror"},
        {ORVA_RGB8, 8, 2, "FlopColorKernel", "Mirror"},
        {ORVA_RGB8, 6, 2, "FlopColorRemKernel", "Mirror"},
        {ORVA_I8, 4, 4, "Rotate180GrayKernel", "Rotate"},
        {ORVA_I8, 5, 4, "Rotate180GrayRemKernel", "Rotate"},
        {ORVA_RGB12_PLANAR, 4, 4, "Rotate180Kernel16", "Rotate"},
        {ORVA_RGB16_PLANAR, 3, 4, "Rotate180RemKernel16", "Rotate"},
        {ORVA_RGB8, 4, 4, "Rotate180ColorKernel", "Rotate"},
        {ORVA_RGB8, 5, 4, "Rotate180ColorRemKernel", "Rotate"},
        {ORVA_I8, 5, 8, "Rotate90LeftGrayKernel", "Rotate"},
        {ORVA_I8, 5, 64, "Rotate90RightGrayKernel", "Rotate"},
        {ORVA_I16, 5, 16, "Rotate90Left16Kernel", "Rotate"},
        {ORVA_RGB12_PLANAR, 5, 32, "Rotate90Right16Kernel", "Rotate"},
        {ORVA_RGB8, 5, 8, "Rotate90LeftColorKernel", "Rotate"},
        {ORVA_RGB8, 5, 32, "Rotate90RightColorKernel", "Rotate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kernel);
        orvatest::OwnedSurface src(c.format, c.width, 3);
        orvaAffineHandle_t h = create(127, src);
        std::string text;
        {
            orvatest::TraceCapture trace("affine");
            gpurt::control::failNextLaunch(gpurt::ErrorLaunchOutOfResources, c.kernel);
            EXPECT_EQ(orvaAffineTransform(h, orvaAffineType_t(c.type), c.width, 3), ORVA_INTERNAL_ERROR);
            text = trace.text();
        }
        gpurt::control::reset();  // disarms a failure that found no such kernel
        EXPECT_NE(text.find(std::string("\t") + c.label + " failure: too many resources requested for launch\n"),
                  std::string::npos)
            << text;
        // The size was set before the launch.
        EXPECT_EQ(dst->width, c.type >= 8 ? 3u : c.width);
        ASSERT_EQ(orvaAffineDestroy(h), ORVA_OK);
    }
}

TEST_F(Affine, CreateRefusals) {
    orvatest::OwnedSurface src(ORVA_I16, 100, 50);
    orvaDeviceSurfaceBuffer wide(65536, 4, ORVA_I8), tall(4, 65536, ORVA_I8);
    struct Case {
        uint32_t format;  // of a source of 8 x 8 when not 99
        orvaDeviceSurfaceBufferHandle_t source;
        uint32_t mask, maxW, maxH;
        orvaStatus_t status;
    } cases[] = {
        {99, &wide, 7, 65536, 4, ORVA_INVALID_SIZE},
        {99, &tall, 7, 4, 65536, ORVA_INVALID_SIZE},
        {99, src.handle(), 7, 99, 50, ORVA_INVALID_VALUE},
        {99, src.handle(), 7, 100, 49, ORVA_INVALID_VALUE},
        {99, src.handle(), 128, 100, 50, ORVA_INVALID_VALUE},
        {99, src.handle(), 256, 100, 50, ORVA_INVALID_VALUE},
        {99, src.handle(), 0x81, 100, 50, ORVA_INVALID_VALUE},
        {99, nullptr, 7, 8, 8, ORVA_INVALID_VALUE},
        {ORVA_I10, nullptr, 7, 8, 8, ORVA_UNSUPPORTED_SURFACE},
        {ORVA_I14, nullptr, 7, 8, 8, ORVA_UNSUPPORTED_SURFACE},
        {ORVA_BGR8, nullptr, 7, 8, 8, ORVA_UNSUPPORTED_SURFACE},
        {ORVA_RGB16, nullptr, 7, 8, 8, ORVA_UNSUPPORTED_SURFACE},
        {ORVA_RGB32F, nullptr, 7, 8, 8, ORVA_UNSUPPORTED_SURFACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mask " + std::to_string(c.mask) + ", format " + std::to_string(c.format));
        orvaDeviceSurfaceBuffer record(8, 8, c.format == 99 ? 0 : c.format);
        orvaDeviceSurfaceBufferHandle_t source = c.format == 99 ? c.source : &record;
        orvaAffineHandle_t h = reinterpret_cast<orvaAffineHandle_t>(0x1);
        orvaDeviceSurfaceBufferHandle_t out = reinterpret_cast<orvaDeviceSurfaceBufferHandle_t>(0x2);
        EXPECT_EQ(orvaAffineCreate(&h, c.mask, c.maxW, c.maxH, source, &out), c.status);
        EXPECT_EQ(h, reinterpret_cast<orvaAffineHandle_t>(0x1));
        EXPECT_EQ(out, reinterpret_cast<orvaDeviceSurfaceBufferHandle_t>(0x2));
    }
    orvaAffineHandle_t h = nullptr;
    EXPECT_EQ(orvaAffineCreate(nullptr, 7, 100, 50, src.handle(), &dst), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaAffineCreate(&h, 7, 100, 50, src.handle(), nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(h, nullptr);
    // The device allocation fails: nothing is left.
    gpurt::control::failCall(gpurt::control::Call::Malloc, 1, gpurt::ErrorMemoryAllocation);
    EXPECT_EQ(orvaAffineCreate(&h, 7, 100, 50, src.handle(), &dst), ORVA_INSUFFICIENT_DEVICE_MEMORY);
    h = create(7, src);
    // A live handle of another component is not an affine handle.
    orvaCropHandle_t crop = nullptr;
    orvaDeviceSurfaceBufferHandle_t cropped = nullptr;
    ASSERT_EQ(orvaCropCreate(&crop, 100, 50, 100, 50, src.handle(), &cropped), ORVA_OK);
    EXPECT_EQ(orvaAffineTransform(reinterpret_cast<orvaAffineHandle_t>(crop), ORVA_AFFINE_FLIP, 100, 50),
              ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaCropTransform(reinterpret_cast<orvaCropHandle_t>(h), 100, 50, 0, 0, 1, 1), ORVA_INVALID_HANDLE);
    ASSERT_EQ(orvaCropDestroy(crop), ORVA_OK);
    ASSERT_EQ(orvaAffineDestroy(h), ORVA_OK);
    EXPECT_EQ(orvaAffineDestroy(h), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaAffineTransform(h, ORVA_AFFINE_FLIP, 100, 50), ORVA_INVALID_HANDLE);
    unsigned bytes = 0;
    EXPECT_EQ(orvaAffineGetAllocatedGpuMemorySize(h, &bytes), ORVA_INVALID_HANDLE);
}

// A new source must have the current one's maxima and format; the
// destination keeps its maxima either way.
TEST_F(Affine, SourceChanges) {
    orvatest::OwnedSurface src(ORVA_RGB8, 30, 20), same(ORVA_RGB8, 30, 20), narrow(ORVA_RGB8, 29, 20),
        low(ORVA_RGB8, 30, 19), gray(ORVA_I8, 30, 20);
    orvaAffineHandle_t h = create(8, src);
    const uint32_t maxW = dst->maxWidth, maxH = dst->maxHeight;
    EXPECT_EQ(orvaAffineChangeSrcBuffer(h, narrow.handle()), ORVA_INVALID_SIZE);
    EXPECT_EQ(orvaAffineChangeSrcBuffer(h, low.handle()), ORVA_INVALID_SIZE);
    EXPECT_EQ(orvaAffineChangeSrcBuffer(h, gray.handle()), ORVA_UNSUPPORTED_SURFACE);
    EXPECT_EQ(orvaAffineChangeSrcBuffer(h, nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaAffineChangeSrcBuffer(nullptr, same.handle()), ORVA_INVALID_HANDLE);
    ASSERT_EQ(orvaAffineChangeSrcBuffer(h, same.handle()), ORVA_OK);
    const HostImage in = geomtest::randomImage(ORVA_RGB8, 30, 20, 8);
    geomtest::upload(same.surface, in);
    ASSERT_EQ(orvaAffineTransform(h, ORVA_AFFINE_ROTATION_90_LEFT, 30, 20), ORVA_OK);
    EXPECT_EQ(dst->maxWidth, maxW);
    EXPECT_EQ(dst->maxHeight, maxH);
    // The new source's pixel (x, y) = (29, 0) is the destination's (0, 0).
    const HostImage got = geomtest::imageIn(geomtest::readAll(*dst), *dst);
    EXPECT_EQ(std::memcmp(got.row(0, 0), in.row(0, 0) + 29 * 3, 3), 0);
    ASSERT_EQ(orvaAffineDestroy(h), ORVA_OK);
}

// The launchers' own refusals, for callers other than the component: the
// pitch test comes before the type and format tests; nothing is launched.
TEST_F(Affine, LauncherRefusals) {
    orvatest::OwnedSurface src(ORVA_I8, 8, 8), dst(ORVA_I8, 8, 8);
    const GeometryPlanes planes{{src.surface.data(), nullptr, nullptr}, {dst.surface.data(), nullptr, nullptr}};
    struct Case {
        bool mirror;
        uint32_t format, type, pitch;
        uint32_t status;
        const char* file;
        uint32_t line;
    } cases[] = {
        {true, ORVA_I8, 3, 6, ORVA_UNAPPLICABLE_OPERATION, "MirrorKernelCode", 417},
        {true, ORVA_I8, 4, 8, ORVA_INTERNAL_ERROR, "MirrorKernelCode", 443},
        {true, ORVA_I10, 1, 16, ORVA_INTERNAL_ERROR, "MirrorKernelCode", 110},
        {true, ORVA_RGB16, 2, 48, ORVA_INTERNAL_ERROR, "MirrorKernelCode", 393},
        {false, ORVA_I8, 3, 6, ORVA_UNAPPLICABLE_OPERATION, "rotate", 40},
        {false, ORVA_I8, 3, 8, ORVA_INTERNAL_ERROR, "rotate", 78},
        {false, ORVA_I8, 2, 8, ORVA_INTERNAL_ERROR, "rotate", 78},
        {false, ORVA_BGR8, 4, 24, ORVA_INTERNAL_ERROR, "Rotate180", 306},
        {false, ORVA_I14, 8, 16, ORVA_INTERNAL_ERROR, "Rotate90Left", 129},
        {false, ORVA_I14, 64, 16, ORVA_INTERNAL_ERROR, "Rotate90Right", 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.line));
        const auto launches = gpurt::control::launchCount();
        try {
            if (c.mirror) launchMirror(c.format, c.type, planes, c.pitch, c.pitch, 2, 2);
            else launchRotate(c.format, c.type, planes, c.pitch, c.pitch, 2, 2);
            ADD_FAILURE() << "no refusal";
        } catch (const orvaException& e) {
            EXPECT_EQ(e.status(), c.status);
            EXPECT_STREQ(e.file(), c.file);
            EXPECT_EQ(e.line(), c.line);
        }
        EXPECT_EQ(gpurt::control::launchCount(), launches);
    }
}

TEST_F(Affine, TraceLines) {
    orvatest::OwnedSurface src(ORVA_I8, 8, 4);
    std::string text;
    {
        orvatest::TraceCapture trace("affine");
        orvaAffineHandle_t h = create(0x7F, src);
        ASSERT_EQ(orvaAffineTransform(h, ORVA_AFFINE_ROTATION_90_LEFT_FLOPPED, 8, 4), ORVA_OK);
        ASSERT_EQ(orvaAffineTransform(h, ORVA_AFFINE_ROTATION_90_RIGHT, 8, 4), ORVA_OK);
        ASSERT_EQ(orvaAffineChangeSrcBuffer(h, src.handle()), ORVA_OK);
        ASSERT_EQ(orvaAffineDestroy(h), ORVA_OK);
        text = trace.text();
    }
    for (const char* line :
         {"Affine. Create\n", "\taffine transforms: 127\n", "\tmax width: 8\n", "\tmax height: 4\n",
          "Affine. Transform\n", "\taffine type: code = 16\n", "\taffine type: rotation 90 right\n",
          "Affine. Change source buffer\n", "Affine. Destroy\n", "Affine. Destroyed.\n", "\tStatus: ORVA_OK\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

}  // namespace
