// The resizer component through its exports: sizes, the alias, refusals,
// weight caching, memory and the warm-up run.
#include <cmath>
#include <limits>

#include "component.h"
#include "orvanta_resizer/resizer.h"
#include "resizer_fixture.h"

namespace {

using resizetest::HostImage;
using resizetest::Resizer;
namespace ctl = gpurt::control;

// Drives the resizer through its exported create, transform, change-source and destroy calls, and
// checks each outcome by the returned status, the destination record, the trace text or the device
// counters. Create runs a warm-up resize and hands out a destination record that belongs to the
// component; later transforms rewrite that record in place, so the tests read it after a call
// instead of fetching it again. A transform makes weights for a direction only if that direction
// changed, then runs a vertical pass, a rotation, a horizontal pass and a rotation back. Launch
// counts and injected failures live in gpurt::control, outside any one resizer, so a failure meant
// for a transform is armed only after Create has finished its own launches.
class ResizerComponentTest : public orvatest::DeviceTest {};

TEST_F(ResizerComponentTest, KeepingTheAspectRoundsTheHeight) {
    Resizer r(ORVA_I8, 1920, 1080, 1280, 720, 4.0);
    ASSERT_EQ(r.created, ORVA_OK);
    unsigned h = 0;
    ASSERT_EQ(orvaResizerTransform(r.handle, ORVA_LANCZOS, 1920, 1080, 1280, &h), ORVA_OK);
    EXPECT_EQ(h, 720u);
    EXPECT_EQ(r.dst->width, 1280u);
    EXPECT_EQ(r.dst->height, 720u);
    EXPECT_EQ(r.dst->pitch, 1280u);
    // The sizes passed to a transform must equal the source surface's current size, so the surface
    // is shrunk first; otherwise the call would be refused with ORVA_INVALID_SIZE before any
    // height is worked out.
    r.src.surface.setSize(1000, 333);
    ASSERT_EQ(orvaResizerTransform(r.handle, ORVA_LANCZOS, 1000, 333, 500, &h), ORVA_OK);
    EXPECT_EQ(h, 167u);  // 166.5 + 0.5, truncated
    EXPECT_EQ(r.dst->height, 167u);
    // The height is this form's result, so a null place for it is refused even though the sizes
    // are the ones just accepted.
    EXPECT_EQ(orvaResizerTransform(r.handle, ORVA_LANCZOS, 1000, 333, 500, nullptr), ORVA_INVALID_VALUE);
}

TEST_F(ResizerComponentTest, SameSizeAliasesTheSourceUntilTheNextResize) {
    Resizer r(ORVA_RGB8, 64, 48, 96, 72, 2.0);
    ASSERT_EQ(r.created, ORVA_OK);
    // Taken before the alias replaces the record's memory; it is the only way left to recognise
    // the component's own buffer when a real resize brings it back.
    const DeviceBuffer<uint8_t> own = r.dst->memory;
    r.put(geomtest::randomImage(ORVA_RGB8, 64, 48, 5));
    const unsigned long long before = ctl::launchCount();
    unsigned h = 0;
    ASSERT_EQ(orvaResizerTransform(r.handle, ORVA_LANCZOS, 64, 48, 64, &h), ORVA_OK);
    EXPECT_EQ(h, 48u);
    // No launch at all: the pixels are not copied, the destination record is pointed at the
    // source's memory instead.
    EXPECT_EQ(ctl::launchCount(), before);
    EXPECT_EQ(r.dst->memory.cell, r.src.surface.memory.cell);
    EXPECT_EQ(r.dst->data(), r.src.surface.data());
    // While aliased, the record also carries the source's limits, 64 x 48, and not the 96 x 72 the
    // component was created with. Code that reads maxWidth must therefore expect it to change
    // between transforms.
    EXPECT_EQ(r.dst->maxWidth, 64u);
    EXPECT_EQ(r.dst->maxHeight, 48u);
    EXPECT_EQ(r.dst->pitch, r.src.surface.pitch);
    EXPECT_EQ(r.dst->pitchAlignment, 4u);
    ASSERT_EQ(r.stretch(64, 48), ORVA_OK);  // both sizes equal: the alias too
    EXPECT_EQ(ctl::launchCount(), before);
    // The same width with another height is a real resize into the own buffer.
    ASSERT_EQ(r.stretch(64, 72), ORVA_OK);
    // Equal widths alone are not enough for the alias. 64 x 48 to 64 x 72 runs the kernels, and
    // the record goes back to the own buffer and its own maximum of 96.
    EXPECT_GT(ctl::launchCount(), before);
    EXPECT_EQ(r.dst->data(), own.data());
    EXPECT_EQ(r.dst->maxWidth, 96u);
    EXPECT_EQ(r.dst->width, 64u);
    EXPECT_EQ(r.dst->height, 72u);
}

TEST_F(ResizerComponentTest, ChangingTheSourceKeepsTheAliasAndChecksTheSurface) {
    Resizer r(ORVA_I8, 64, 48, 64, 48, 2.0);
    ASSERT_EQ(r.created, ORVA_OK);
    ASSERT_EQ(r.stretch(64, 48), ORVA_OK);
    // One surface that fits, one a single pixel too wide, and one of the right size but another
    // pixel format, so that each refusal has just one cause.
    orvatest::OwnedSurface other(ORVA_I8, 64, 48), wide(ORVA_I8, 65, 48), gray16(ORVA_I16, 64, 48);
    EXPECT_EQ(orvaResizerChangeSrcBuffer(r.handle, wide.handle()), ORVA_INVALID_SIZE);
    EXPECT_EQ(orvaResizerChangeSrcBuffer(r.handle, gray16.handle()), ORVA_UNSUPPORTED_SURFACE);
    EXPECT_EQ(orvaResizerChangeSrcBuffer(r.handle, nullptr), ORVA_INVALID_VALUE);
    ASSERT_EQ(orvaResizerChangeSrcBuffer(r.handle, other.handle()), ORVA_OK);
    // Changing the source does not touch the destination record. A caller that aliased the old
    // source goes on seeing the old pixels until the next transform.
    EXPECT_EQ(r.dst->data(), r.src.surface.data());  // still the previous source
    // 64 to 32 is a factor of 2.0, exactly the maximum given at creation, and 48 to 32 is 1.5, so
    // this is a real resize that ends the alias.
    ASSERT_EQ(orvaResizerTransformStretch(r.handle, ORVA_LANCZOS, 64, 48, 32, 32), ORVA_OK);
    EXPECT_NE(r.dst->data(), other.surface.data());
}

// The source-change form that also checks the current sizes (not exported).
TEST_F(ResizerComponentTest, AttachWithSizeChecksTheCurrentSizes) {
    Resizer r(ORVA_I8, 64, 48, 64, 48, 2.0);
    ASSERT_EQ(r.created, ORVA_OK);
    // The handle wraps a type-erased object, and the template instance depends on the surface
    // format. The dynamic cast gives null for any other instance, which the next assertion catches
    // before the pointer is used.
    auto* c = dynamic_cast<orvaResizer<SurfaceTrait<0>>*>(reinterpret_cast<ComponentHandle*>(r.handle)->object);
    ASSERT_NE(c, nullptr);
    orvatest::OwnedSurface other(ORVA_I8, 64, 48);
    // Calling the object directly bypasses the exports, so refusals arrive as exceptions; this
    // turns them back into a status that can be compared.
    auto raised = [&](uint32_t w, uint32_t h) {
        try {
            c->attachWithSize(w, h, &other.surface);
        } catch (const orvaException& e) {
            return e.status();
        }
        return uint32_t(ORVA_OK);
    };
    // The surface is still 64 x 48 here, so each of these two calls names one dimension that is
    // off by one.
    EXPECT_EQ(raised(63, 48), uint32_t(ORVA_INVALID_SIZE));
    EXPECT_EQ(raised(64, 47), uint32_t(ORVA_INVALID_SIZE));
    other.surface.setSize(32, 48);
    EXPECT_EQ(raised(32, 48), uint32_t(ORVA_INVALID_SIZE));  // the attached source is 64 wide
    other.surface.setSize(64, 48);
    EXPECT_EQ(raised(64, 48), uint32_t(ORVA_OK));
    // The component holds a pointer to the caller's surface record, not a copy of it.
    EXPECT_EQ(c->source, &other.surface);
}

TEST_F(ResizerComponentTest, CreateRefusals) {
    // Every ordered comparison with NaN is false, so a range check that only looks for values too
    // small or too large would let it pass; the table has a row for it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Refusal {
        uint32_t format, maxSrcW, maxSrcH, maxDstW, maxDstH;
        double maxScale;
        orvaStatus_t status;
        uint32_t surfaceW, surfaceH;  // 0: min(maxSrc, 64)
    };
    // The rows sit on both sides of each limit: 65536 is refused for each of the four lengths, a
    // factor of 40.0 is accepted but 40.000001 is not, and 32 is accepted where 31 is refused. A
    // factor below 1 is valid as long as it is positive.
    const Refusal table[] = {
        {ORVA_I8, 65536, 64, 64, 64, 2.0, ORVA_INVALID_SIZE, 0, 0},
        {ORVA_I8, 64, 65536, 64, 64, 2.0, ORVA_INVALID_SIZE, 0, 0},
        {ORVA_I8, 64, 64, 65536, 64, 2.0, ORVA_INVALID_SIZE, 0, 0},
        {ORVA_I8, 64, 64, 64, 65536, 2.0, ORVA_INVALID_SIZE, 0, 0},
        {ORVA_I8, 64, 64, 64, 64, 40.000001, ORVA_INVALID_VALUE, 0, 0},
        {ORVA_I8, 64, 64, 64, 64, 40.0, ORVA_OK, 0, 0},
        {ORVA_I8, 64, 64, 64, 64, 0.0, ORVA_INVALID_VALUE, 0, 0},
        {ORVA_I8, 64, 64, 64, 64, -2.0, ORVA_INVALID_VALUE, 0, 0},
        {ORVA_I8, 64, 64, 64, 64, nan, ORVA_INVALID_VALUE, 0, 0},
        {ORVA_I8, 64, 64, 64, 64, 0.5, ORVA_OK, 0, 0},  // enlarging only
        {ORVA_I8, 31, 64, 64, 64, 2.0, ORVA_INVALID_VALUE, 0, 0},
        {ORVA_I8, 32, 32, 32, 32, 2.0, ORVA_OK, 0, 0},
        // The warm-up's first pass has 300 byte columns but a single tile row.
        {ORVA_RGB8, 100, 32, 64, 64, 4.0, ORVA_OK, 100, 32},
        {ORVA_I8, 64, 64, 64, 31, 2.0, ORVA_INVALID_VALUE, 0, 0},
        {ORVA_I8, 64, 63, 64, 64, 2.0, ORVA_INVALID_SIZE, 64, 64},  // not the surface's maximum
        {ORVA_I8, 63, 64, 64, 64, 2.0, ORVA_INVALID_SIZE, 64, 64},
        {ORVA_I10, 64, 64, 64, 64, 2.0, ORVA_UNSUPPORTED_SURFACE, 0, 0},
        {ORVA_RGB16, 64, 64, 64, 64, 2.0, ORVA_UNSUPPORTED_SURFACE, 0, 0},
    };
    for (const Refusal& t : table) {
        SCOPED_TRACE(::testing::Message() << t.maxSrcW << " x " << t.maxSrcH << " -> " << t.maxDstW << " x "
                                          << t.maxDstH << ", factor " << t.maxScale << ", format " << t.format);
        // A zero in the row takes the smaller of the stated maximum and 64: a maximum of 31 gives
        // a surface 31 wide, while 65536 gives one of 64 and not a huge allocation.
        orvatest::OwnedSurface src(t.format, t.surfaceW ? t.surfaceW : std::min(t.maxSrcW, 64u),
                                   t.surfaceH ? t.surfaceH : std::min(t.maxSrcH, 64u));
        // Marker values that are never dereferenced. After a refusal both must still be there,
        // which shows that Create writes its outputs only when it succeeds.
        orvaResizerHandle_t h = reinterpret_cast<orvaResizerHandle_t>(0x1);
        orvaDeviceSurfaceBufferHandle_t dst = reinterpret_cast<orvaDeviceSurfaceBufferHandle_t>(0x2);
        const orvaStatus_t s = orvaResizerCreate(&h, t.maxSrcW, t.maxSrcH, t.maxDstW, t.maxDstH, t.maxScale, 0.0f,
                                                 0.0f, src.handle(), &dst);
        EXPECT_EQ(s, t.status);
        if (s == ORVA_OK) {
            EXPECT_EQ(orvaResizerDestroy(h), ORVA_OK);
        } else {
            EXPECT_EQ(h, reinterpret_cast<orvaResizerHandle_t>(0x1));
            EXPECT_EQ(dst, reinterpret_cast<orvaDeviceSurfaceBufferHandle_t>(0x2));
        }
    }
    orvatest::OwnedSurface src(ORVA_I8, 64, 64);
    orvaResizerHandle_t h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    // Each of the three pointers is null in turn while all other arguments are valid, so the
    // status can only come from that pointer.
    EXPECT_EQ(orvaResizerCreate(nullptr, 64, 64, 64, 64, 2.0, 0, 0, src.handle(), &dst), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaResizerCreate(&h, 64, 64, 64, 64, 2.0, 0, 0, nullptr, &dst), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaResizerCreate(&h, 64, 64, 64, 64, 2.0, 0, 0, src.handle(), nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(h, nullptr);
    // A source record without memory fails where the warm-up reads it.
    orvaDeviceSurfaceBuffer bare(64, 64, ORVA_I8);
    EXPECT_EQ(orvaResizerCreate(&h, 64, 64, 64, 64, 2.0, 0, 0, &bare, &dst), ORVA_INTERNAL_ERROR);
}

TEST_F(ResizerComponentTest, TransformRefusalsAndTheirMessages) {
    struct Refusal {
        uint32_t srcW, srcH;
        double maxScale;
        uint32_t type, width, height, W, H;
        orvaStatus_t status;
        const char* message;  // null: none
        // Tells refusals made before the destination is resized from those made after. The
        // algorithm, source size and maximum destination checks leave the record alone; the scale
        // and minimum size checks come later, when it already shows the requested size.
        uint32_t dstW, dstH;  // the destination's size afterwards (0: unchanged)
    };
    // The factor limit is exact at 4.0: 1920 / 480 is 4.0 and passes, 1920 / 479 is about 4.008
    // and fails. The last row breaks two rules, since 64 / 31 is about 2.06 against a maximum of
    // 2.0 and 31 is below the minimum of 32; the scale message wins, so that check has to stay
    // ahead of the minimum sizes.
    const Refusal table[] = {
        {1920, 64, 4.0, 2, 1920, 64, 960, 64, ORVA_INVALID_VALUE, "Unsupported algorithm", 0, 0},
        {1920, 64, 4.0, 1, 1919, 64, 960, 64, ORVA_INVALID_SIZE, "Input width does not match surface width", 0, 0},
        {1920, 64, 4.0, 1, 1920, 63, 960, 64, ORVA_INVALID_SIZE, "Input height does not match surface height", 0, 0},
        {1920, 64, 4.0, 1, 1920, 64, 1921, 64, ORVA_INVALID_SIZE, nullptr, 0, 0},
        {1920, 64, 4.0, 1, 1920, 64, 480, 64, ORVA_OK, nullptr, 480, 64},
        {1920, 64, 4.0, 1, 1920, 64, 479, 64, ORVA_INVALID_SIZE, "Current scale factor exceeds max scale factor", 479,
         64},
        {1920, 64, 4.0, 1, 1920, 64, 480, 15, ORVA_INVALID_SIZE, "Current scale factor exceeds max scale factor", 480,
         15},
        {64, 64, 4.0, 1, 64, 64, 31, 40, ORVA_INVALID_VALUE, "Output image width less than minimal width of component",
         31, 40},
        {64, 64, 4.0, 1, 64, 64, 40, 31, ORVA_INVALID_VALUE,
         "Output image height less than minimal height of component", 40, 31},
        {64, 64, 2.0, 1, 64, 64, 31, 31, ORVA_INVALID_SIZE, "Current scale factor exceeds max scale factor", 31, 31},
    };
    for (const Refusal& t : table) {
        SCOPED_TRACE(::testing::Message() << t.srcW << " x " << t.srcH << " -> " << t.W << " x " << t.H);
        Resizer r(ORVA_I8, t.srcW, t.srcH, 1920, 64, t.maxScale);
        ASSERT_EQ(r.created, ORVA_OK);
        // Read after Create, because these are the sizes an early refusal has to leave in place.
        const uint32_t w0 = r.dst->width, h0 = r.dst->height;
        std::string text;
        {
            // The capture opens after Create and covers a single transform, so a matching message
            // cannot come from the warm-up.
            orvatest::TraceCapture trace;
            EXPECT_EQ(orvaResizerTransformStretch(r.handle, orvaResizeType_t(t.type), t.width, t.height, t.W, t.H),
                      t.status);
            text = trace.text();
        }
        if (t.message) {
            EXPECT_NE(text.find(std::string(t.message) + "\n"), std::string::npos) << text;
        }
        EXPECT_EQ(r.dst->width, t.dstW ? t.dstW : w0);
        EXPECT_EQ(r.dst->height, t.dstH ? t.dstH : h0);
        // The destination describes the own buffer after the size step.
        if (t.dstW) {
            // The full width of 1920 shows that the record describes the component's own buffer,
            // even though the transform was then refused.
            EXPECT_EQ(r.dst->maxWidth, 1920u);
        }
    }
    EXPECT_EQ(orvaResizerTransformStretch(nullptr, ORVA_LANCZOS, 64, 64, 32, 32), ORVA_INVALID_HANDLE);
    unsigned h = 0;
    EXPECT_EQ(orvaResizerTransform(nullptr, ORVA_LANCZOS, 64, 64, 32, &h), ORVA_INVALID_HANDLE);
}

TEST_F(ResizerComponentTest, TraceLines) {
    orvatest::OwnedSurface src(ORVA_I8, 64, 48);
    std::string text;
    {
        // Opened before Create and read after Destroy, so the text spans the whole life of the
        // handle.
        orvatest::TraceCapture trace;
        orvaResizerHandle_t h = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        ASSERT_EQ(orvaResizerCreate(&h, 64, 48, 96, 72, 1.5, 3.5f, -2.0f, src.handle(), &dst), ORVA_OK);
        unsigned height = 0;
        ASSERT_EQ(orvaResizerTransform(h, ORVA_LANCZOS, 64, 48, 96, &height), ORVA_OK);
        ASSERT_EQ(orvaResizerDestroy(h), ORVA_OK);
        text = trace.text();
    }
    // Each entry is searched for on its own, so the order of the lines is not checked, except
    // within the entry that joins two of them. The height of 72 is 48 * 96 / 64.
    for (const char* line :
         {"Resize. Create\n", "\tmax source width: 64\n", "\tmax destination height: 72\n",
          "\tmax scale factor: 1.500\n", "\tshift X: 3.500\n", "\tshift Y: -2.000\n", "\tsource buffer:\n",
          "\tcudaMalloc: SUCCESS\n", "\tdestination buffer:\n", "Resize. Transform\n", "\tresize type: lanczos\n",
          "\tresized width: 96\n", "Resize Transform\nResize Transformation Path\n",
          "\tcalculated resized height: 72\n", "Resize. Destroy\n", "Resize. Destroyed.\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// The warm-up runs at the scale 0.5 (factor above 2) or 1 / factor, which
// need not be the ratio of its lengths: 99 -> 49 at 0.5, or 100 -> 40 (the
// maximum destination) at 0.5.  A first transform at those lengths has its
// own scale and gets its own weights.
TEST_F(ResizerComponentTest, AFirstTransformAtTheWarmUpsLengthsUsesItsOwnScale) {
    struct Case {
        uint32_t w, W;
    };
    const Case cases[] = {{99, 49}, {100, 40}};
    std::vector<resizetest::PillowJob> jobs;
    // Images and results are square, so both directions meet the same lengths and the same scale.
    for (const Case& c : cases) jobs.push_back({geomtest::randomImage(ORVA_I8, c.w, c.w, 11), c.W, c.W, {}});
    resizetest::runPillow(jobs);
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(cases[i].w);
        // An empty plane means there is no reference to compare with; stopping here keeps that
        // from showing up as a pixel difference.
        ASSERT_FALSE(jobs[i].planes[0].empty()) << "Pillow did not run";
        // A maximum factor of 4.0 is above 2, which makes the warm-up use the scale 0.5.
        Resizer r(ORVA_I8, cases[i].w, cases[i].w, cases[i].W, cases[i].W, 4.0);
        ASSERT_EQ(r.created, ORVA_OK);
        r.put(jobs[i].in);
        ASSERT_EQ(r.stretch(cases[i].W, cases[i].W), ORVA_OK);
        // One grey level of difference from Pillow is allowed. Weights looked up by length alone
        // would be those made for 0.5, while the transform needs 49 / 99, about 0.495, or 40 /
        // 100, which is 0.4.
        EXPECT_LE(resizetest::maxDifference(resizetest::packedPlane(r.result(), 0), jobs[i].planes[0], 1), 1u);
    }
}

// Shift values change nothing.
TEST_F(ResizerComponentTest, ShiftsHaveNoEffect) {
    const HostImage img = geomtest::randomImage(ORVA_I8, 80, 60, 3);
    std::vector<uint8_t> results[2];
    for (int i = 0; i < 2; ++i) {
        orvatest::OwnedSurface src(ORVA_I8, 80, 60);
        geomtest::upload(src.surface, img);
        orvaResizerHandle_t h = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        // The two runs differ only in the shift arguments: zeros first, then 7.25 and -3.
        ASSERT_EQ(orvaResizerCreate(&h, 80, 60, 120, 90, 2.0, i ? 7.25f : 0.0f, i ? -3.0f : 0.0f, src.handle(), &dst),
                  ORVA_OK);
        ASSERT_EQ(orvaResizerTransformStretch(h, ORVA_LANCZOS, 80, 60, 120, 90), ORVA_OK);
        // Read back while the handle is alive, because the destination record goes away with the
        // component.
        results[i] = geomtest::readAll(*dst);
        ASSERT_EQ(orvaResizerDestroy(h), ORVA_OK);
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(ResizerComponentTest, WeightsAreMadeOnlyWhenADirectionChanges) {
    for (uint32_t format : {uint32_t(ORVA_I8), uint32_t(ORVA_RGB16_PLANAR)}) {
        SCOPED_TRACE(format);
        Resizer r(format, 300, 200, 300, 200, 4.0);
        ASSERT_EQ(r.created, ORVA_OK);
        // Gives the number of launches one transform makes. The passes and rotations are the same
        // in number for all sizes used here, so a difference between two results counts weight
        // generations only.
        auto launches = [&](uint32_t W, uint32_t H, orvaStatus_t expected = ORVA_OK) {
            const unsigned long long before = ctl::launchCount();
            EXPECT_EQ(r.stretch(W, H), expected);
            return ctl::launchCount() - before;
        };
        const unsigned long long first = launches(200, 150);
        const unsigned long long cached = launches(200, 150);  // passes and rotations only
        // The first transform makes weights for both directions, one launch each; the repeat finds
        // both in place.
        EXPECT_EQ(first, cached + 2);
        EXPECT_EQ(launches(210, 150), cached + 1);  // a new width: the horizontal weights
        EXPECT_EQ(launches(210, 150), cached);
        // A failed generation is made again by the next transform.
        ctl::failNextLaunch(gpurt::ErrorLaunchFailure, "ResizeStage4");
        // Going from 210 to 220 wide needs new horizontal weights, and their launch fails. The new
        // size must not be remembered as done, or the next transform would run with weights that
        // were never written.
        EXPECT_EQ(r.stretch(220, 150), ORVA_INTERNAL_ERROR);
        EXPECT_EQ(launches(220, 150), cached + 1);
        ctl::failNextLaunch(gpurt::ErrorLaunchFailure, "ResizeStage0");
        // The same for the vertical weights, now with a new height. The horizontal ones for 220
        // are still valid, so the repeat needs one extra launch and not two.
        EXPECT_EQ(r.stretch(220, 160), ORVA_INTERNAL_ERROR);
        EXPECT_EQ(launches(220, 160), cached + 1);
    }
}

// A failed launch is ORVA_INTERNAL_ERROR, traced under its step's label.
TEST_F(ResizerComponentTest, AFailedLaunchIsTracedUnderItsStep) {
    struct Step {
        uint32_t format;
        const char* kernel;  // null: the nth launch of the transform
        // Used only when kernel is null. Counting the six launches listed below, the fifth is the
        // horizontal pass.
        int nth;
        const char* label;
    };
    // 64 x 48 -> 96 x 72: no interior tiles; the launches are the vertical
    // weights, pass, left rotation, horizontal weights, pass, right rotation.
    const Step steps[] = {
        {ORVA_I8, "ResizeStage0", 0, "WeightGenerator 1"},
        {ORVA_I8, "ResizeStageGray2", 0, "VerticalResizeKernel 1 failure"},
        {ORVA_RGB8, "ResizeStage2", 0, "VerticalResizeKernel 1"},
        {ORVA_I16, "ResizeStageGray3", 0, "TransposeKernel 1"},
        {ORVA_I8, "ResizeStage4", 0, "WeightGenerator 2"},
        {ORVA_I8, nullptr, 5, "VerticalResizeKernel 2"},
        {ORVA_RGB12_PLANAR, "ResizeStageGray6", 0, "VerticalResizeKernel 2"},
        {ORVA_RGB8, "ResizeStage6", 0, "VerticalResizeKernel 2"},
        {ORVA_RGB8, "ResizeStage7", 0, "TransposeKernel"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        // A new component for every step, so no weights are cached for 96 x 72 and both weight
        // generators are sure to run.
        Resizer r(s.format, 64, 48, 96, 72, 2.0);
        ASSERT_EQ(r.created, ORVA_OK);
        std::string text;
        {
            orvatest::TraceCapture trace;
            // Armed after Create; the warm-up launches the same kernels and would use up the
            // failure otherwise.
            if (s.kernel) ctl::failNextLaunch(gpurt::ErrorLaunchFailure, s.kernel);
            else ctl::failLaunch(s.nth, gpurt::ErrorLaunchFailure);
            EXPECT_EQ(r.stretch(96, 72), ORVA_INTERNAL_ERROR);
            text = trace.text();
        }
        // The trace adds " failure: " after the label. The label that already ends in "failure" is
        // therefore expected with the word twice.
        EXPECT_NE(text.find(std::string("\t") + s.label + " failure: "), std::string::npos) << text;
        // Clears the injected failure before the next round creates a component, whose warm-up
        // must succeed.
        ctl::reset();
    }
}

// The plan's nine buffers, each rounded up to 128 bytes, plus the output
// buffer; no transform changes it.
TEST_F(ResizerComponentTest, AllocatedSizeIsThePlanAndTheOutputBuffer) {
    // Rounds up to whole blocks, for example 130 to 256, while 128 stays 128.
    auto r128 = [](uint64_t n) { return (n + 127) / 128 * 128; };
    auto r4 = [](uint64_t n) { return (n + 3) / 4 * 4; };
    // Widest window of the smallest admitted scale, in double.
    auto taps = [](int srcLen, int dstLen, double m) {
        const double scale = 1.0 / (m * 1.01), support = 3.0 * std::max(m, 1.0);
        int widest = 0;
        for (int i = 0; i < dstLen; ++i) {
            const double c = (i + 0.5) / scale;
            widest = std::max(widest, std::min(int(c + support + 0.5), srcLen) - std::max(int(c - support + 0.5), 0));
        }
        return uint64_t(widest + 1);
    };
    struct Plan {
        // E is the number of bytes per pixel in one row of an intermediate image. For the planar
        // format it is 2, the size of a single plane's sample, so these buffers do not grow with
        // the number of planes.
        uint32_t format, E, sw, sh, dw, dh;
        double m;
    };
    for (const Plan& p : {Plan{ORVA_I8, 1, 1920, 1080, 960, 540, 2.0}, Plan{ORVA_RGB8, 3, 333, 101, 100, 250, 4.0},
                          Plan{ORVA_RGB12_PLANAR, 2, 64, 64, 100, 50, 1.5}}) {
        SCOPED_TRACE(p.format);
        Resizer r(p.format, p.sw, p.sh, p.dw, p.dh, p.m);
        ASSERT_EQ(r.created, ORVA_OK);
        // For each direction there are two arrays with one 4-byte entry per output row or column,
        // and one with a 4-byte weight per tap. The last three terms are the images between the
        // passes: source width by new height, the same rotated, and the horizontally resized one
        // still rotated. For the second plan the first image is 1000 * 250 = 250000 bytes, 999
        // rounded up to 1000 per row, and takes 250112.
        const uint64_t plan = 2 * r128(4ull * p.dh) + r128(4ull * p.dh * taps(p.sh, p.dh, p.m)) +
                              2 * r128(4ull * p.dw) + r128(4ull * p.dw * taps(p.sw, p.dw, p.m)) +
                              r128(r4(p.E * p.sw) * p.dh) + r128(p.sw * r4(p.E * p.dh)) + r128(p.dw * r4(p.E * p.dh));
        const uint64_t output = r128(surfaceImageBytes(p.format, p.dw, p.dh));
        unsigned bytes = 0;
        ASSERT_EQ(orvaResizerGetAllocatedGpuMemorySize(r.handle, &bytes), ORVA_OK);
        EXPECT_EQ(bytes, plan + output);
        // Checks the reported figure against what is really allocated. The source surface is the
        // only other device memory alive here, so it alone is subtracted.
        EXPECT_EQ(ctl::liveDeviceBytes() - r.src.space.size, plan + output);
        // The smallest size the factor admits, but not below the minimum of 32: 333 / 4 gives 84,
        // and 101 / 4 gives 26, which becomes 32. This is where the weight windows are widest.
        ASSERT_EQ(r.stretch(std::max(uint32_t(std::ceil(p.sw / p.m)), 32u), std::max(uint32_t(std::ceil(p.sh / p.m)), 32u)),
                  ORVA_OK);
        // The source's own size makes the destination an alias, even where it exceeds the maximum
        // destination. The reported size must still count the output buffer the component keeps
        // meanwhile.
        ASSERT_EQ(r.stretch(p.sw, p.sh), ORVA_OK);
        unsigned after = 0;
        ASSERT_EQ(orvaResizerGetAllocatedGpuMemorySize(r.handle, &after), ORVA_OK);
        EXPECT_EQ(after, bytes);
        EXPECT_EQ(orvaResizerGetAllocatedGpuMemorySize(r.handle, nullptr), ORVA_INVALID_VALUE);
    }
}

// Nothing past the current image of each plane changes (only the bytes
// between a row's width and its pitch may).
TEST_F(ResizerComponentTest, NothingIsWrittenBeyondTheCurrentRows) {
    struct Case {
        uint32_t format, w, h, W, H;
    };
    // Every target is smaller than the 140 x 90 maximum, which leaves unused rows and columns
    // where a stray write would show. Most lengths are odd, so the kernels meet partly filled
    // tiles and rows that need padding.
    for (const Case& c : {Case{ORVA_I8, 131, 77, 97, 61}, Case{ORVA_RGB8, 61, 45, 47, 33},
                          Case{ORVA_RGB16_PLANAR, 75, 51, 113, 77}, Case{ORVA_I12, 90, 90, 45, 45}}) {
        SCOPED_TRACE(c.format);
        Resizer r(c.format, c.w, c.h, 140, 90, 4.0);
        ASSERT_EQ(r.created, ORVA_OK);
        r.put(geomtest::randomImage(c.format, c.w, c.h, 9));
        // Filled after Create, so that nothing the warm-up does can disturb the pattern, and
        // before the transform under test.
        geomtest::fillAll(*r.dst, 0xA5);
        ASSERT_EQ(r.stretch(c.W, c.H), ORVA_OK);
        EXPECT_EQ(geomtest::changedOutside(geomtest::readAll(*r.dst), *r.dst, 0xA5), 0u);
    }
}

// A warm-up that fails, at a launch or at the device wait, fails Create
// and leaves nothing allocated.
TEST_F(ResizerComponentTest, AFailingWarmUpFailsCreate) {
    // The three modes fail the first kernel of the warm-up, its last one, and the wait that
    // follows once all launches have succeeded.
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        orvatest::OwnedSurface src(ORVA_RGB8, 64, 64);
        // Counted after the source surface exists, so the comparison below covers only what Create
        // itself allocated.
        const size_t live = ctl::liveDeviceAllocations();
        if (mode == 0) ctl::failNextLaunch(gpurt::ErrorLaunchFailure, "ResizeStage0");
        if (mode == 1) ctl::failNextLaunch(gpurt::ErrorLaunchFailure, "ResizeStage7");
        if (mode == 2) ctl::failCall(ctl::Call::DeviceSynchronize, 1, gpurt::ErrorLaunchFailure);
        orvaResizerHandle_t h = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        EXPECT_EQ(orvaResizerCreate(&h, 64, 64, 64, 64, 2.0, 0, 0, src.handle(), &dst), ORVA_INTERNAL_ERROR);
        // A failed Create gives the caller no handle to destroy, so it has to release everything
        // itself; the allocation count below confirms it.
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(dst, nullptr);
        EXPECT_EQ(ctl::liveDeviceAllocations(), live);
        ctl::reset();
    }
}

}  // namespace
