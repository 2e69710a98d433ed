// Life cycle of the LUT filters: tables given at Create or Transform and
// kept, refusals that change nothing, texture objects made and released,
// the trace of uploads, and the launchers' own refusals.
#include <functional>

#include "frame.h"
#include "lut_harness.h"
#include "orvanta_imageFilters/imagefilterfactory.h"
#include "orvanta_imageFilters/imagefilterlut.h"
#include "orvanta_imageFilters/imagefilterlutbayer.h"

namespace {

using lutref::Record;
using luttest::LutFilter;

// The search resumes one character after each match's start, so overlapping matches count too.
size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A filter whose table maps every sample to base + table index, on a
// source of current size 5 x 3 inside a 9 x 4 maximum.
struct Kept {
    uint32_t type, srcFormat;
};
const Kept kKeptCases[] = {{2, 0}, {13, 2}, {21, 14}, {23, 14}, {26, 14}, {8, 0}, {24, 4}, {27, 4}};

// The entry does not depend on its index, so the random source cannot influence the output: a
// sample tells only which record and which table produced it. Values wrap at the entry width, so
// with 8-bit entries base 255 and table 1 store 0. The pattern is used for Bayer types only and is
// passed on unchecked, which lets tests ask for 0 or 5.
Record constantRecord(uint32_t type, uint32_t base, uint32_t pattern) {
    Record r(type);
    for (uint32_t t = 0; t < r.info.tables; ++t)
        for (uint32_t i = 0; i < r.info.entries; ++i)
            r.setEntry(t, i, (base + t) & (r.info.entryBytes == 1 ? 0xFF : 0xFFFF));
    if (r.info.bayer) r.setPattern(pattern);
    return r;
}

class LutLifeCycle : public orvatest::DeviceTest {};

// Without a table: "LUT is not initialized" (7) before the destination
// changes and before anything is queued; then a table at a Transform is
// used, and kept by the Transforms without one.
TEST_F(LutLifeCycle, NotInitializedThenTheLastTableIsKept) {
    for (const Kept& c : kKeptCases) {
        const std::string name = "type " + std::to_string(c.type);
        // The null record leaves the filter without a table, and Create still succeeds.
        LutFilter f(c.type, c.srcFormat, 9, 4, nullptr);
        ASSERT_EQ(f.created, ORVA_OK) << name;
        f.fillSource(5, 3, c.type);
        f.fillDestination();
        {
            orvatest::TraceCapture trace;
            const unsigned long long launches = gpurt::control::launchCount();
            EXPECT_EQ(f.transform(nullptr, 5, 3), ORVA_INVALID_VALUE) << name;
            EXPECT_EQ(gpurt::control::launchCount(), launches) << name;
            EXPECT_NE(trace.text().find("LUT is not initialized\n"), std::string::npos) << name;
        }
        EXPECT_EQ(f.dst->width, 9u) << name;  // still the size of Create
        EXPECT_EQ(f.dst->height, 4u) << name;
        EXPECT_TRUE(luttest::sameBytes(f.untouched(), f.destination())) << name;

        // Bases 40 and 90 lie far enough apart that no table offset of one record can be taken for
        // the other.
        Record first = constantRecord(c.type, 40, 1), second = constantRecord(c.type, 90, 1);
        ASSERT_EQ(f.transform(first.data(), 5, 3), ORVA_OK) << name;
        ASSERT_EQ(f.transform(nullptr, 5, 3), ORVA_OK) << name;
        // Sample 4 of row 2: a red Bayer site, a green byte of an RGB8 row.
        const uint32_t table = f.dst->surfaceFmt == ORVA_RGB8 && first.info.tables == 3 ? 1 : 0;
        // An interleaved RGB8 row gives sample 4 to channel 4 % 3 = 1, so the second table answers
        // with 41; otherwise table 0 answers with 40. The Transform without a record ran last, so
        // this output comes from the kept table.
        EXPECT_EQ(f.destination().sample(0, 2, 4) % 256, 40u + table) << name;
        ASSERT_EQ(f.transform(second.data(), 5, 3), ORVA_OK) << name;
        ASSERT_EQ(f.transform(nullptr, 5, 3), ORVA_OK) << name;
        // Sample 0 belongs to the first table in all these cases, red for pattern 1, so only the
        // replacement by the second record gives 90.
        EXPECT_EQ(f.destination().sample(0, 0, 0) % 256, 90u) << name;
    }
}

// A table given at Create serves the Transforms without one.
TEST_F(LutLifeCycle, TableOfCreateServesLaterTransforms) {
    // 1234 does not fit in a byte, so a table or sample cut to 8 bits would show as 210.
    Record r = constantRecord(20, 1234, 0);
    LutFilter f(20, 4, 4, 4, r.data());
    ASSERT_EQ(f.created, ORVA_OK);
    f.fillSource(4, 4, 1);
    ASSERT_EQ(f.transform(nullptr, 4, 4), ORVA_OK);
    EXPECT_EQ(f.destination().sample(0, 3, 3), 1234u);
}

// A size other than the source's current one is refused (9) before the
// table or the destination changes.
TEST_F(LutLifeCycle, SizeMismatchChangesNothing) {
    struct Case {
        uint32_t type, srcFormat, w, h;
    };
    // The source is 5 x 3 inside a 9 x 4 maximum, and each case changes one dimension. Sizes such
    // as 6 x 3 still fit the maximum, so the refusal comes from the comparison with the current
    // size and not from a capacity check.
    const Case cases[] = {{2, 5, 6, 3}, {2, 5, 5, 4}, {17, 2, 4, 3}, {17, 2, 5, 2}};
    for (const Case& c : cases) {
        // The kept table gives 7 and the refused one 8, so the Transform at the end shows whether
        // the refused record was uploaded.
        Record kept = constantRecord(c.type, 7, 2), other = constantRecord(c.type, 8, 2);
        LutFilter f(c.type, c.srcFormat, 9, 4, kept.data());
        ASSERT_EQ(f.created, ORVA_OK);
        f.fillSource(5, 3, 2);
        f.fillDestination();
        const unsigned long long launches = gpurt::control::launchCount();
        EXPECT_EQ(f.transform(other.data(), c.w, c.h), ORVA_INVALID_SIZE);
        EXPECT_EQ(gpurt::control::launchCount(), launches);
        EXPECT_EQ(f.dst->width, 9u);
        EXPECT_TRUE(luttest::sameBytes(f.untouched(), f.destination()));
        ASSERT_EQ(f.transform(nullptr, 5, 3), ORVA_OK);
        // Blue is table 2, so the Bayer type gives 7 + 2 = 9.
        EXPECT_EQ(f.destination().sample(0, 0, 0), 7u + (c.type == 17 ? 2 : 0));  // BGGR (0, 0) is blue
    }
}

// A Bayer pattern outside 1..4 is kept: Create accepts it, and every
// Transform is refused with ORVA_UNSUPPORTED_FORMAT, the destination
// unchanged and nothing queued, until a record with a valid pattern comes.
TEST_F(LutLifeCycle, BadBayerPatternRefusesTransformsUntilReplaced) {
    for (uint32_t type : {10u, 27u}) {
        const uint32_t format = type == 10 ? 1 : 4;
        // Patterns 0 and 5 are the nearest values outside 1..4. The bad records use base 5 and the
        // good one base 6, so the sample read at the end also tells the tables apart.
        Record bad = constantRecord(type, 5, 0), good = constantRecord(type, 6, 4), worse = constantRecord(type, 5, 5);
        LutFilter f(type, format, 9, 4, bad.data());
        ASSERT_EQ(f.created, ORVA_OK) << type;
        f.fillSource(5, 3, 3);
        f.fillDestination();
        const unsigned long long launches = gpurt::control::launchCount();
        EXPECT_EQ(f.transform(nullptr, 5, 3), ORVA_UNSUPPORTED_FORMAT);
        EXPECT_EQ(f.transform(worse.data(), 5, 3), ORVA_UNSUPPORTED_FORMAT);
        // A second call without a record is refused as well: the refusal does not clear the bad
        // pattern or fall back to another.
        EXPECT_EQ(f.transform(nullptr, 5, 3), ORVA_UNSUPPORTED_FORMAT);
        EXPECT_EQ(gpurt::control::launchCount(), launches);
        EXPECT_EQ(f.dst->width, 9u);
        EXPECT_TRUE(luttest::sameBytes(f.untouched(), f.destination()));
        EXPECT_EQ(f.transform(good.data(), 5, 3), ORVA_OK);
        // Green is table 1, so 6 + 1 = 7; the bad records' tables would give 6.
        EXPECT_EQ(f.destination().sample(0, 0, 0), 7u);  // GRBG (0, 0) is green
        // A valid pattern does not stay in force once a record brings a bad one.
        EXPECT_EQ(f.transform(bad.data(), 5, 3), ORVA_UNSUPPORTED_FORMAT);
    }
}

// A failed table copy is ORVA_EXECUTION_FAILURE and leaves the filter
// without a table as it was.
TEST_F(LutLifeCycle, FailedUploadLeavesTheTableUnset) {
    for (const Kept& c : kKeptCases) {
        Record r = constantRecord(c.type, 3, 1);
        LutFilter f(c.type, c.srcFormat, 9, 4, nullptr);
        ASSERT_EQ(f.created, ORVA_OK);
        f.fillSource(5, 3, 4);
        // Armed after fillSource(), whose own memcpy would otherwise use up the failure; the next
        // memcpy is the table upload inside Transform.
        gpurt::control::failCall(gpurt::control::Call::Memcpy, 1, gpurt::ErrorInvalidValue);
        EXPECT_EQ(f.transform(r.data(), 5, 3), ORVA_EXECUTION_FAILURE) << c.type;
        gpurt::control::failCall(gpurt::control::Call::Memcpy, 0, gpurt::Success);
        // ORVA_INVALID_VALUE is the answer of a filter that has no table, so a table whose upload
        // failed must not count as set. The retry then succeeds, which shows that the failure does
        // not disable the filter.
        EXPECT_EQ(f.transform(nullptr, 5, 3), ORVA_INVALID_VALUE) << c.type;
        EXPECT_EQ(f.transform(r.data(), 5, 3), ORVA_OK) << c.type;
    }
}

// A table that cannot be copied at Create fails the Create: no handle, no
// device memory, no texture objects left.
TEST_F(LutLifeCycle, FailedUploadAtCreateLeavesNothing) {
    for (const Kept& c : {Kept{2, 0}, Kept{26, 14}, Kept{27, 4}}) {
        Record r = constantRecord(c.type, 3, 1);
        // The source surface is created before the count is read, so its memory is part of the
        // baseline.
        orvatest::OwnedSurface src(c.srcFormat, 8, 2);
        const size_t allocations = gpurt::control::liveDeviceAllocations();
        gpurt::control::failCall(gpurt::control::Call::Memcpy, 1, gpurt::ErrorInvalidValue);
        orvaImageFiltersHandle_t h = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        EXPECT_EQ(orvaImageFilterCreate(&h, orvaImageFilterType_t(c.type), r.data(), 8, 2, src.handle(), &dst),
                  ORVA_EXECUTION_FAILURE)
            << c.type;
        gpurt::control::failCall(gpurt::control::Call::Memcpy, 0, gpurt::Success);
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(dst, nullptr);
        EXPECT_EQ(gpurt::control::liveDeviceAllocations(), allocations) << c.type;
        // Types 26 and 27 create texture objects, so this catches objects that outlive the failed
        // upload.
        EXPECT_EQ(gpurt::control::liveTextureObjects(), 0u) << c.type;
    }
}

// A failed launch is 14 with the launcher's trace line.
TEST_F(LutLifeCycle, FailedLaunchIsTracedUnderTheLauncher) {
    struct Case {
        uint32_t type, srcFormat;
        const char* label;
    };
    // Each case reaches a different launcher, named by the label that its launches carry. The
    // label does two jobs below: it selects the launch that fails, and it must begin the trace
    // line.
    const Case cases[] = {{3, 5, "GPULut"},       {15, 13, "GPULut16"},
                          {22, 4, "GPULutTo8"},   {25, 14, "GPULut16 (texture)"},
                          {19, 3, "GPULutBayer"}, {27, 4, "GPULutBayer (texture)"}};
    for (const Case& c : cases) {
        Record r = constantRecord(c.type, 3, 1);
        LutFilter f(c.type, c.srcFormat, 9, 4, r.data());
        ASSERT_EQ(f.created, ORVA_OK);
        f.fillSource(5, 3, 4);
        orvatest::TraceCapture trace;
        gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, c.label);
        EXPECT_EQ(f.transform(nullptr, 5, 3), ORVA_INTERNAL_ERROR) << c.label;
        EXPECT_NE(trace.text().find(std::string("\t") + c.label + " failure: "), std::string::npos) << c.label;
    }
}

// ------------------------------------------------------------------ textures

template <class Filter>
const Filter* filterOf(orvaImageFiltersHandle_t h) {
    // The cast gives null unless the template arguments match the source format and filter type of
    // the Create, because each pair is a class of its own.
    return dynamic_cast<const Filter*>(componentOf<IImageFilter>(h));
}

uint64_t textureAlignment() {
    gpurt::DeviceProp prop{};
    EXPECT_EQ(gpurt::getDeviceProperties(&prop, 0), gpurt::Success);
    return prop.textureAlignment;
}

// Types 25, 26 and 27 hold 1, 1, 3 and 3 texture objects from Create (with
// or without a table) to Destroy; their tables start on the device's
// texture alignment although the destination before them is small.
TEST_F(LutLifeCycle, TextureObjectsLiveFromCreateToDestroy) {
    struct Case {
        uint32_t type, srcFormat;
        size_t objects;
    };
    const Case cases[] = {{25, 4, 1}, {25, 14, 1}, {26, 14, 3}, {27, 4, 3}};
    const uint64_t alignment = textureAlignment();
    EXPECT_EQ(alignment, 512u);
    // The second round passes a record at Create and the other two do not. Repeating the rounds
    // from a checked count of 0 shows that no object is carried from one filter to the next.
    for (int cycle = 0; cycle < 3; ++cycle)
        for (const Case& c : cases) {
            ASSERT_EQ(gpurt::control::liveTextureObjects(), 0u);
            {
                LutFilter f(c.type, c.srcFormat, 3, 1, cycle == 1 ? Record(c.type).data() : nullptr);
                ASSERT_EQ(f.created, ORVA_OK) << c.type;
                EXPECT_EQ(gpurt::control::liveTextureObjects(), c.objects) << c.type;
                const void* table = nullptr;
                if (c.type == 25 && c.srcFormat == 4)
                    table = filterOf<ImageFilterLut<SurfaceTrait<4>, LutTrait<25>>>(f.handle)->deviceTable().data();
                else if (c.type == 25)
                    table = filterOf<ImageFilterLut<SurfaceTrait<14>, LutTrait<25>>>(f.handle)->deviceTable().data();
                else if (c.type == 26)
                    table = filterOf<ImageFilterLut<SurfaceTrait<14>, LutTrait<26>>>(f.handle)->deviceTable().data();
                else
                    table =
                        filterOf<ImageFilterLutBayer<SurfaceTrait<4>, LutTrait<27>>>(f.handle)->deviceTable().data();
                EXPECT_EQ(reinterpret_cast<uintptr_t>(table) % alignment, 0u) << c.type;
                // The plan: the destination image rounded to 128, then the table on the alignment.
                const uint64_t tableBytes = c.objects * 131072;
                uint32_t bytes = 0;
                ASSERT_EQ(orvaImageFiltersGetAllocatedGpuMemorySize(f.handle, &bytes), ORVA_OK);
                // The 3 x 1 destination takes less than one alignment step, so the first table
                // starts at 512. Three tables give 512 + 3 x 131072 = 393728 bytes, one gives
                // 131584.
                EXPECT_EQ(bytes, alignment + tableBytes) << c.type;
            }
            EXPECT_EQ(gpurt::control::liveTextureObjects(), 0u) << c.type;
        }
}

// A texture object that cannot be made: "Texture init failed", 14 from the
// line of that object, nothing left behind, no handle.
TEST_F(LutLifeCycle, TextureCreationFailureLeavesNothing) {
    struct Case {
        uint32_t type, srcFormat;
        int failing;  // the nth creation fails
        const char* file;
        uint32_t line;
    };
    // The expected file and position are those where the exception is raised in the filter
    // sources, so moving that code means changing these values. The first object of type 26
    // reports another position than its second and third.
    const Case cases[] = {{25, 4, 1, "imagefilterlut", 41},      {26, 14, 1, "imagefilterlut", 41},
                          {26, 14, 2, "imagefilterlut", 55},     {26, 14, 3, "imagefilterlut", 55},
                          {27, 4, 1, "imagefilterlutbayer", 48}, {27, 4, 3, "imagefilterlutbayer", 48}};
    for (const Case& c : cases) {
        orvatest::OwnedSurface src(c.srcFormat, 8, 2);
        const size_t allocations = gpurt::control::liveDeviceAllocations();
        {
            orvatest::TraceCapture trace;
            gpurt::control::failCall(gpurt::control::Call::CreateTextureObject, c.failing, gpurt::ErrorInvalidValue);
            orvaImageFiltersHandle_t h = nullptr;
            orvaDeviceSurfaceBufferHandle_t dst = nullptr;
            EXPECT_EQ(orvaImageFilterCreate(&h, orvaImageFilterType_t(c.type), nullptr, 8, 2, src.handle(), &dst),
                      ORVA_INTERNAL_ERROR);
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(dst, nullptr);
            EXPECT_NE(trace.text().find("Texture init failed\n"), std::string::npos);
        }
        EXPECT_EQ(gpurt::control::liveTextureObjects(), 0u);
        EXPECT_EQ(gpurt::control::liveDeviceAllocations(), allocations);

        // Armed again for a second Create, this time through the internal factory, because the
        // exported function reports only a status while the exception also carries the file and
        // position.
        gpurt::control::failCall(gpurt::control::Call::CreateTextureObject, c.failing, gpurt::ErrorInvalidValue);
        std::unique_ptr<IImageFilter> owner;
        orvaDeviceSurfaceBuffer* dst = nullptr;
        try {
            createImageFilterComponent(owner, c.type, nullptr, 8, 2, &src.surface, &dst);
            ADD_FAILURE() << "type " << c.type << " created";
        } catch (const orvaException& e) {
            EXPECT_EQ(e.status(), uint32_t(ORVA_INTERNAL_ERROR));
            EXPECT_STREQ(e.file(), c.file);
            EXPECT_EQ(e.line(), c.line) << "type " << c.type << " failing " << c.failing;
        }
        owner.reset();
        EXPECT_EQ(gpurt::control::liveTextureObjects(), 0u);
        // Disarmed so that a failure not used up cannot hit the next case.
        gpurt::control::failCall(gpurt::control::Call::CreateTextureObject, 0, gpurt::Success);
    }
}

// ---------------------------------------------------------------------- trace

TEST_F(LutLifeCycle, EveryUploadIsTraced) {
    Record single(2), colour(3), bayer(8);
    for (uint32_t i = 0; i < 256; ++i) {
        // Descending entries make the dump start with 255 and 254 and end with 1 and 0, in
        // contrast to the index order.
        single.setEntry(0, i, 255 - i);
        // Row i holds i, i + 10 and i + 20 modulo 256: row 0 prints 0 10 20 and row 255 prints 255
        // 9 19.
        for (uint32_t t = 0; t < 3; ++t) colour.setEntry(t, i, (i + 10 * t) & 0xFF);
    }
    bayer.setPattern(1);
    {
        orvatest::TraceCapture trace;
        LutFilter f(2, 0, 4, 2, single.data());
        ASSERT_EQ(f.created, ORVA_OK);
        f.fillSource(4, 2, 1);
        ASSERT_EQ(f.transform(single.data(), 4, 2), ORVA_OK);
        ASSERT_EQ(f.transform(nullptr, 4, 2), ORVA_OK);
        LutFilter b(8, 0, 4, 2, nullptr);
        ASSERT_EQ(b.created, ORVA_OK);
        b.fillSource(4, 2, 1);
        ASSERT_EQ(b.transform(bayer.data(), 4, 2), ORVA_OK);
        const std::string text = trace.text();
        // One upload at the Create with a record, one at the Transform that passes the same record
        // again, and one for the Bayer table. Equal contents are not skipped, and calls without a
        // record add no line.
        EXPECT_EQ(countOf(text, "\tLut reinit\n"), 3u);
        EXPECT_EQ(countOf(text, "orvaLut_8_t"), 0u);  // tables only in LUT-dump mode
    }
    // The switch is set without any filter handle, so it stays on for whatever runs next until the
    // call at the end turns it off.
    ASSERT_EQ(orvaTraceEnableLUTDump(true), ORVA_OK);
    {
        orvatest::TraceCapture trace;
        LutFilter f(2, 5, 4, 2, single.data());
        ASSERT_EQ(f.created, ORVA_OK);
        LutFilter c(3, 5, 4, 2, colour.data());
        ASSERT_EQ(c.created, ORVA_OK);
        LutFilter b(8, 0, 4, 2, bayer.data());
        ASSERT_EQ(b.created, ORVA_OK);
        const std::string text = trace.text();
        EXPECT_EQ(countOf(text, "\tLut reinit\n"), 3u);
        const size_t at = text.find("\tLut reinit\n\torvaLut_8_t:\n\t\t255\n\t\t254\n");
        ASSERT_NE(at, std::string::npos);
        EXPECT_NE(text.find("\t\t1\n\t\t0\n", at), std::string::npos);
        const size_t c0 = text.find("\torvaLut_8_C_t:\n\t\tR\tG\tB\n\t\t0 10 20\n\t\t1 11 21\n");
        ASSERT_NE(c0, std::string::npos);
        EXPECT_NE(text.find("\t\t255 9 19\n", c0), std::string::npos);
        EXPECT_EQ(countOf(text, "Bayer_t"), 0u);  // the Bayer records are not printed
    }
    ASSERT_EQ(orvaTraceEnableLUTDump(false), ORVA_OK);
}

// ------------------------------------------------------------------ launchers

TEST_F(LutLifeCycle, LaunchersRefuseBeforeQueueing) {
    // The memory of b serves as destination and as table. Its contents do not matter: the pointers
    // only have to be non-null, since each call is expected to throw before it launches anything.
    orvatest::OwnedSurface a(4, 8, 2), b(4, 8, 2);
    uint8_t* s = a.surface.data();
    uint8_t* d = b.surface.data();
    const uint16_t* t = reinterpret_cast<const uint16_t*>(d);
    const uint8_t* t8 = d;
    // Zero handles are enough, since the texture launchers are expected to refuse by format,
    // pattern or type.
    const gpurt::TextureObject none[3] = {0, 0, 0};
    // Status alone cannot tell the checks apart, because several throw 14; file and position show
    // which one fired.
    struct Case {
        const char* what;
        std::function<void()> call;
        uint32_t status;
        const char* file;
        uint32_t line;
    };
    // The checks also have an order. A Bayer pattern outside 1..4 gives 18 even when the table is
    // missing or the type is wrong, so the pattern is tested first. In the plain launchers a null
    // table gives 14, and for colour types a missing second or third table is found by a check of
    // its own at another position. The first argument is the pattern for the Bayer launchers and
    // the source format for the others.
    const Case cases[] = {
        {"GPULut without a table", [&] { GPULut(0, 2, s, 8, d, nullptr, nullptr, 8, 8, 2, nullptr); }, 14, "GPULut",
         47},
        {"GPULut type 8", [&] { GPULut(0, 8, s, 8, d, nullptr, nullptr, 8, 8, 2, t8); }, 14, "GPULut", 182},
        {"GPULut16 without a table", [&] { GPULut16(4, 20, s, 0, 0, 16, d, 0, 0, 16, 8, 2, nullptr, t, t); }, 14,
         "GPULut16", 48},
        {"GPULut16 8-bit source", [&] { GPULut16(0, 13, s, 0, 0, 16, d, 0, 0, 16, 8, 2, t, t, t); }, 14, "GPULut16",
         48},
        {"GPULut16 colour without table 2", [&] { GPULut16(13, 14, s, s, s, 16, d, d, d, 16, 8, 2, t, t, nullptr); },
         14, "GPULut16", 53},
        {"GPULut16 colour without table 1", [&] { GPULut16(14, 21, s, s, s, 16, d, d, d, 16, 8, 2, t, nullptr, t); },
         14, "GPULut16", 53},
        {"GPULut16 interleaved RGB12", [&] { GPULut16(7, 13, s, 0, 0, 16, d, 0, 0, 16, 8, 2, t, 0, 0); }, 15,
         "GPULut16", 61},
        {"GPULut16 type 19", [&] { GPULut16(4, 19, s, 0, 0, 16, d, 0, 0, 16, 8, 2, t, 0, 0); }, 14, "GPULut16", 232},
        {"GPULut16Texture 12-bit source", [&] { GPULut16Texture(2, 25, s, 0, 0, 16, d, 0, 0, 16, 8, 2, none); }, 15,
         "GPULut16Texture", 45},
        {"GPULut16Texture type 20", [&] { GPULut16Texture(4, 20, s, 0, 0, 16, d, 0, 0, 16, 8, 2, none); }, 14,
         "GPULut16Texture", 115},
        {"GPULutTo8 without a table", [&] { GPULutTo8(4, 22, s, 0, 0, 16, d, 8, 8, 2, nullptr, 0, 0); }, 14,
         "GPULutTo8", 47},
        {"GPULutTo8 type 12 without table 2", [&] { GPULutTo8(13, 12, s, s, s, 16, d, 24, 8, 2, t8, t8, nullptr); }, 14,
         "GPULutTo8", 102},
        {"GPULutTo8 type 23 without table 1", [&] { GPULutTo8(14, 23, s, s, s, 16, d, 24, 8, 2, t8, nullptr, t8); }, 14,
         "GPULutTo8", 172},
        {"GPULutTo8 type 13", [&] { GPULutTo8(2, 13, s, 0, 0, 16, d, 8, 8, 2, t8, 0, 0); }, 14, "GPULutTo8", 198},
        {"GPULutBayer pattern 0", [&] { GPULutBayer(0, 24, s, 16, d, 16, 8, 2, t); }, 18, "GPULutBayer", 217},
        {"GPULutBayer pattern 5 without a table", [&] { GPULutBayer(5, 24, s, 16, d, 16, 8, 2, nullptr); }, 18,
         "GPULutBayer", 217},
        {"GPULutBayer without a table", [&] { GPULutBayer(1, 24, s, 16, d, 16, 8, 2, nullptr); }, 14, "GPULutBayer",
         45},
        {"GPULutBayer type 27", [&] { GPULutBayer(2, 27, s, 16, d, 16, 8, 2, t); }, 14, "GPULutBayer", 171},
        {"GPULutBayerTexture pattern 0 and type 24", [&] { GPULutBayerTexture(0, 24, s, 16, d, 16, 8, 2, none); }, 18,
         "GPULutBayerTexture", 118},
        {"GPULutBayerTexture type 24", [&] { GPULutBayerTexture(3, 24, s, 16, d, 16, 8, 2, none); }, 14,
         "GPULutBayerTexture", 72},
    };
    for (const Case& c : cases) {
        const unsigned long long launches = gpurt::control::launchCount();
        // The launchers are called directly, so their exceptions arrive here as thrown and not as
        // a status.
        try {
            c.call();
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const orvaException& e) {
            EXPECT_EQ(e.status(), c.status) << c.what;
            EXPECT_STREQ(e.file(), c.file) << c.what;
            EXPECT_EQ(e.line(), c.line) << c.what;
        }
        EXPECT_EQ(gpurt::control::launchCount(), launches) << c.what;
    }
}

}  // namespace
