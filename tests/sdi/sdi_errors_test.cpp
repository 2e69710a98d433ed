// SDI converter refusals: codes, sizes, plane descriptors, export sources and
// static parameters; the call and kernel labels in the trace.
#include <cstring>

#include "orvanta_sdiConverter/rgbtoycbcr.h"
#include "sdi_reference.h"
#include "orvanta_sdiConverter/ycbcrtorgb.h"

namespace {

using ImportHost = orvaSDIImportFromHostHandle_t;
using ImportDevice = orvaSDIImportFromDeviceHandle_t;
using ExportHost = orvaSDIExportToHostHandle_t;
using ExportDevice = orvaSDIExportToDeviceHandle_t;

// The wrappers up to exportCopy3 let one test body run against both the host and the device API.
// The handle travels as void* and is cast back according to host, so a handle must go to the later
// wrappers with the same flag it was created with. Nothing in the handle records its kind, and a
// wrong flag would pass it to the other family of calls.
orvaStatus_t createImport(bool host, void** h, uint32_t code, uint32_t w, uint32_t hgt,
                          orvaDeviceSurfaceBufferHandle_t* dst) {
    return host ? orvaSDIImportFromHostCreate(reinterpret_cast<ImportHost*>(h), code, w, hgt, dst)
                : orvaSDIImportFromDeviceCreate(reinterpret_cast<ImportDevice*>(h), code, w, hgt, dst);
}
orvaStatus_t destroyImport(bool host, void* h) {
    return host ? orvaSDIImportFromHostDestroy(static_cast<ImportHost>(h))
                : orvaSDIImportFromDeviceDestroy(static_cast<ImportDevice>(h));
}
orvaStatus_t importCopy(bool host, void* h, void* src, uint32_t w, uint32_t hgt) {
    return host ? orvaSDIImportFromHostCopy(static_cast<ImportHost>(h), src, w, hgt)
                : orvaSDIImportFromDeviceCopy(static_cast<ImportDevice>(h), src, w, hgt);
}
// The descriptors are passed on untouched, null included, so tests can use this wrapper for
// refusals of a missing plane as well as for accepted frames.
orvaStatus_t importCopy3(bool host, void* h, orvaChannelDescriptor_t* y, orvaChannelDescriptor_t* u,
                         orvaChannelDescriptor_t* v) {
    return host ? orvaSDIImportFromHostCopy3(static_cast<ImportHost>(h), y, u, v)
                : orvaSDIImportFromDeviceCopy3(static_cast<ImportDevice>(h), y, u, v);
}
// params points to the static parameters and may be null. Code 24 is refused without them, while
// the 10-bit codes also accept null and otherwise read their source bits from it.
orvaStatus_t createExport(bool host, void** h, uint32_t code, unsigned* params, uint32_t w, uint32_t hgt,
                          orvaDeviceSurfaceBufferHandle_t src) {
    return host ? orvaSDIExportToHostCreate(reinterpret_cast<ExportHost*>(h), code, params, w, hgt, src)
                : orvaSDIExportToDeviceCreate(reinterpret_cast<ExportDevice*>(h), code, params, w, hgt, src);
}
orvaStatus_t destroyExport(bool host, void* h) {
    return host ? orvaSDIExportToHostDestroy(static_cast<ExportHost>(h))
                : orvaSDIExportToDeviceDestroy(static_cast<ExportDevice>(h));
}
// Unlike in importCopy, w and hgt are outputs here: the export takes the frame size from its
// source and reports it through them.
orvaStatus_t exportCopy(bool host, void* h, void* dst, unsigned* w, unsigned* hgt) {
    return host ? orvaSDIExportToHostCopy(static_cast<ExportHost>(h), dst, w, hgt)
                : orvaSDIExportToDeviceCopy(static_cast<ExportDevice>(h), dst, w, hgt);
}
orvaStatus_t exportCopy3(bool host, void* h, orvaChannelDescriptor_t* y, orvaChannelDescriptor_t* u,
                         orvaChannelDescriptor_t* v) {
    return host ? orvaSDIExportToHostCopy3(static_cast<ExportHost>(h), y, u, v)
                : orvaSDIExportToDeviceCopy3(static_cast<ExportDevice>(h), y, u, v);
}

// The search resumes one character after the last hit, not after the whole match, so matches may
// share characters. With labels that start and end in a newline this matters: "\nA\nA\n" holds
// "\nA\n" twice, and skipping the whole first match would lose the second.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace

// ---------------------------------------------------------------- codes and sizes

TEST_F(SdiTest, UnknownCodesAtEveryCreate) {
    // Format 5 is the source format that the 8-bit exports accept, so the source gives no reason
    // of its own for a refusal.
    TestSurface src(4, 4, 5);
    unsigned one = 1;
    // 25 is one past 24, the highest code these tests use, and 0xFFFFFFFF is the largest value the
    // parameter can hold.
    for (uint32_t code : {25u, 0xFFFFFFFFu})
        for (bool host : {true, false}) {
            // A made-up non-null value that is never followed. It shows that a refused create
            // leaves the caller's handle alone, where a null start would hide a write of null.
            void* h = reinterpret_cast<void*>(0x1234);
            orvaDeviceSurfaceBufferHandle_t dst = nullptr;
            EXPECT_EQ(createImport(host, &h, code, 4, 4, &dst), ORVA_INVALID_FORMAT);
            EXPECT_EQ(h, reinterpret_cast<void*>(0x1234));
            // h still holds the made-up value from the refused import, and parameters are supplied
            // so that their absence cannot explain the refusal.
            EXPECT_EQ(createExport(host, &h, code, &one, 4, 4, src.handle()), ORVA_INVALID_FORMAT);
            EXPECT_EQ(h, reinterpret_cast<void*>(0x1234));
        }
    TraceCapture trace;
    void* h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    EXPECT_EQ(createImport(true, &h, 25, 4, 4, &dst), ORVA_INVALID_FORMAT);
    // For an unknown code the trace gives the bare number, where a known one gets a name, such as
    // "YCbCr444 BT.601" for 19 in CallLabels.
    EXPECT_NE(trace.text().find("\tSDI format: code = 25\n"), std::string::npos);
}

// Each call breaks one rule and keeps the others, so the status can be tied to that rule. The
// trace is then searched for the message, because several rules share ORVA_INVALID_SIZE.
TEST_F(SdiTest, CreateRefusals) {
    void* h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    {
        // The scope ends this capture before the exports start. Both halves look for "Unsupported
        // algorithm" and "Unsupported odd image width", so with a shared trace the import messages
        // would satisfy the export checks.
        TraceCapture trace;
        // 4x4 is a valid size for code 13, so what is refused is the 4:2:2 import from device
        // memory itself.
        EXPECT_EQ(createImport(false, &h, 13, 4, 4, &dst), ORVA_UNAPPLICABLE_OPERATION);
        EXPECT_EQ(createImport(true, &h, 13, 5, 4, &dst), ORVA_INVALID_SIZE);
        // Only one dimension is too large in each of these two calls, which keeps the width
        // message and the height message apart.
        EXPECT_EQ(createImport(true, &h, 1, 65536, 4, &dst), ORVA_INVALID_SIZE);
        EXPECT_EQ(createImport(true, &h, 1, 4, 65536, &dst), ORVA_INVALID_SIZE);
        const std::string t = trace.text();
        EXPECT_NE(t.find("Unsupported algorithm\n"), std::string::npos);
        EXPECT_NE(t.find("Unsupported odd image width\n"), std::string::npos);
        EXPECT_NE(t.find("MaxWidth exceeds max component width\n"), std::string::npos);
        EXPECT_NE(t.find("MaxHeight exceeds max component height\n"), std::string::npos);
    }
    // Exports: odd 4:2:0 maxima, maxima other than the source's, the 4:2:2
    // export to device, the RGBA export without parameters.
    TestSurface src(1921, 1080, 5), even(1922, 1080, 5), odd(1922, 1081, 5);
    unsigned one = 1;
    TraceCapture trace;
    // The source has the same 1921x1080 maxima, so the odd width is what fails here. The next call
    // does the same for an odd height with the 1922x1081 source.
    EXPECT_EQ(createExport(true, &h, 1, nullptr, 1921, 1080, src.handle()), ORVA_INVALID_SIZE);
    EXPECT_EQ(createExport(true, &h, 1, nullptr, 1922, 1081, odd.handle()), ORVA_INVALID_SIZE);
    // Code 19 is 4:4:4 and both widths are even, which leaves the difference between 1920 and the
    // source's 1922 as the reason.
    EXPECT_EQ(createExport(true, &h, 19, nullptr, 1920, 1080, even.handle()), ORVA_INVALID_SIZE);
    EXPECT_EQ(createExport(true, &h, 19, nullptr, 1922, 1082, even.handle()), ORVA_INVALID_SIZE);
    EXPECT_EQ(createExport(true, &h, 24, &one, 1920, 1080, even.handle()), ORVA_INVALID_SIZE);
    EXPECT_EQ(createExport(false, &h, 13, nullptr, 1922, 1080, even.handle()), ORVA_UNAPPLICABLE_OPERATION);
    // Size and source match, so the null parameters decide. This reports ORVA_INVALID_SIZE,
    // whereas the null source in the next call reports ORVA_INVALID_VALUE.
    EXPECT_EQ(createExport(true, &h, 24, nullptr, 1922, 1080, even.handle()), ORVA_INVALID_SIZE);
    EXPECT_EQ(createExport(true, &h, 1, nullptr, 1922, 1080, nullptr), ORVA_INVALID_VALUE);
    // One trace covers the eight exports. A find shows that a message was written, not which call
    // wrote it, so the link between call and cause rests on the statuses above.
    const std::string t = trace.text();
    EXPECT_NE(t.find("Unsupported odd image width\n"), std::string::npos);
    EXPECT_NE(t.find("Unsupported odd image height\n"), std::string::npos);
    EXPECT_NE(t.find("Input maxWidth does not match surface maxWidth\n"), std::string::npos);
    EXPECT_NE(t.find("Input maxHeight does not match surface maxHeight\n"), std::string::npos);
    EXPECT_NE(t.find("Unsupported algorithm\n"), std::string::npos);
    EXPECT_NE(t.find("Static Parameters have not to be NULL\n"), std::string::npos);
}

// A frame of the maximum size is accepted, one more column or row is refused
// before anything is copied and the destination keeps its size.
TEST_F(SdiTest, FrameSizeLimits) {
    // One code for each of eight frame layouts: the 4:2:0 ones at 8 bits (1, 4) and 10 bits (7,
    // 10), packed 4:2:2 (13), 4:4:4 at both depths (19, 22) and RGBA (24).
    for (uint32_t code : {1u, 4u, 7u, 10u, 13u, 19u, 22u, 24u}) {
        void* h = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        ASSERT_EQ(createImport(true, &h, code, 6, 4, &dst), ORVA_OK);
        // 280 bytes. The largest size tried, 8x4 with three two-byte components per pixel, is 192
        // bytes tightly packed, so one buffer serves each code.
        std::vector<uint8_t> frame(4 * 7 * 5 * 2, 0x80);
        EXPECT_EQ(importCopy(true, h, frame.data(), 6, 4), ORVA_OK) << code;
        // This accepted 4x2 copy sets the size that the refused copies below must leave in place.
        EXPECT_EQ(importCopy(true, h, frame.data(), 4, 2), ORVA_OK) << code;
        {
            TraceCapture trace;
            // 8 is over the maximum of 6 but still even, so the even-width rule of code 13 cannot
            // be what refuses it.
            EXPECT_EQ(importCopy(true, h, frame.data(), 8, 4), ORVA_INVALID_SIZE) << code;
            EXPECT_EQ(importCopy(true, h, frame.data(), 6, 5), ORVA_INVALID_SIZE) << code;
            const std::string t = trace.text();
            EXPECT_NE(t.find("Surface width greater than MaxWidth\n"), std::string::npos);
            EXPECT_NE(t.find("Surface height greater than MaxHeight\n"), std::string::npos);
        }
        // The width and height of the destination follow the last accepted frame, not the 6x4
        // maximum given at create. A refused copy that had touched them would show 8 or 5 here.
        EXPECT_EQ(dst->width, 4u);
        EXPECT_EQ(dst->height, 2u);
        if (code == 13) {
            // 3 is within the maximum, so this is the odd-width rule of 4:2:2 applied at Copy as
            // well as at Create.
            EXPECT_EQ(importCopy(true, h, frame.data(), 3, 2), ORVA_INVALID_SIZE);
        }
        EXPECT_EQ(destroyImport(true, h), ORVA_OK);
    }
}

// Frames of odd size at export Copy: 4:4:4 and 4:2:0 need even sizes, 4:2:2
// an even width; the out sizes are not written.
TEST_F(SdiTest, ExportOddFrames) {
    // The surface has 8x8 maxima while fill sets the size of the image inside it. Create therefore
    // sees even maxima and succeeds, and the odd size comes up only at Copy.
    TestSurface src(8, 8, 5);
    src.fill(ref::randomRgb(6, 5, 255, 1));
    for (uint32_t code : {1u, 4u, 19u, 13u}) {
        void* h = nullptr;
        ASSERT_EQ(createExport(true, &h, code, nullptr, 8, 8, src.handle()), ORVA_OK);
        std::vector<uint8_t> out(8 * 8 * 4);
        // 77 is no size used in this test, so a written output would be noticed.
        unsigned w = 77, hh = 77;
        // The fill is repeated on each pass because the previous pass left a 5x6 image in the
        // shared source.
        src.fill(ref::randomRgb(6, 5, 255, 1));
        // 6x5 has an even width and an odd height, which code 13 accepts because 4:2:2 halves the
        // chroma in width only.
        EXPECT_EQ(exportCopy(true, h, out.data(), &w, &hh), code == 13 ? ORVA_OK : ORVA_INVALID_SIZE) << code;
        src.fill(ref::randomRgb(5, 6, 255, 1));
        // The first copy succeeds for code 13 and may have set the sizes, so they are put back
        // before the refusal whose outputs are checked.
        w = hh = 77;
        EXPECT_EQ(exportCopy(true, h, out.data(), &w, &hh), ORVA_INVALID_SIZE) << code;
        EXPECT_EQ(w, 77u);
        EXPECT_EQ(hh, 77u);
        EXPECT_EQ(destroyExport(true, h), ORVA_OK);
    }
}

// ---------------------------------------------------------------- plane descriptors

namespace {

// One way to spoil a valid set of descriptors, with the status it must give. mutate is a plain
// function pointer, so the lambdas in the table cannot capture anything and must work on d alone.
struct DescCase {
    // Printed on failure, but also read by the test: names that start with "V " are skipped for
    // semi-planar codes. A new case that changes d[2] needs that prefix.
    const char* what;
    bool host, device;  // where the case applies
    orvaStatus_t status;
    void (*mutate)(orvaChannelDescriptor_t* d);  // d[0..2]: Y, U, V
};

}  // namespace

// Copy3 descriptors must describe exactly the planes of the frame: chroma
// sizes equal to the frame's chroma, pitches at least the row bytes, device
// pitches a multiple of 4 and one pitch for both chroma planes.
TEST_F(SdiTest, Copy3DescriptorRefusals) {
    // The pitch values break one rule at a time. A Y pitch of 4 is under the 7 bytes of a row;
    // adding 1 or 2 breaks the multiple of 4; adding 4 to V keeps the multiple and only makes V
    // differ from U. A short V pitch is a host case, since on the device it would also differ from
    // U's.
    const DescCase cases[] = {
        {"chroma width + 1", true, true, ORVA_INVALID_SIZE, [](orvaChannelDescriptor_t* d) { d[1].width += 1; }},
        {"chroma width - 1", true, true, ORVA_INVALID_SIZE, [](orvaChannelDescriptor_t* d) { d[1].width -= 1; }},
        {"chroma height + 1", true, true, ORVA_INVALID_SIZE, [](orvaChannelDescriptor_t* d) { d[1].height += 1; }},
        {"V height + 1", true, true, ORVA_INVALID_SIZE, [](orvaChannelDescriptor_t* d) { d[2].height += 1; }},
        {"Y pitch short", true, true, ORVA_INVALID_SIZE, [](orvaChannelDescriptor_t* d) { d[0].pitch = 4; }},
        {"U pitch short", true, true, ORVA_INVALID_SIZE, [](orvaChannelDescriptor_t* d) { d[1].pitch = 2; }},
        {"V pitch short", true, false, ORVA_INVALID_SIZE, [](orvaChannelDescriptor_t* d) { d[2].pitch = 2; }},
        {"Y pitch unaligned", false, true, ORVA_INVALID_VALUE, [](orvaChannelDescriptor_t* d) { d[0].pitch += 1; }},
        {"U pitch unaligned", false, true, ORVA_INVALID_VALUE, [](orvaChannelDescriptor_t* d) { d[1].pitch += 2; }},
        {"V pitch other", false, true, ORVA_INVALID_VALUE, [](orvaChannelDescriptor_t* d) { d[2].pitch += 4; }},
        {"Y data null", true, true, ORVA_INVALID_VALUE, [](orvaChannelDescriptor_t* d) { d[0].data = nullptr; }},
        {"U data null", true, true, ORVA_INVALID_VALUE, [](orvaChannelDescriptor_t* d) { d[1].data = nullptr; }},
    };
    // Both sizes are odd, so the chroma sizes of the 4:2:0 codes involve rounding, and both lie
    // well under the 16x8 maximum, so that width + 1 stays clear of that limit.
    const uint32_t w = 7, h = 5;
    for (uint32_t code : {1u, 4u, 7u, 10u, 19u, 22u})
        for (bool host : {true, false}) {
            void* handle = nullptr;
            orvaDeviceSurfaceBufferHandle_t dst = nullptr;
            ASSERT_EQ(createImport(host, &handle, code, 16, 8, &dst), ORVA_OK);
            // Plane offsets, pitches and chroma size depend on host as well as on the code, so the
            // layout is worked out again on each pass.
            const ref::Layout L = ref::importLayout(code, host, w, h);
            DeviceMem dev(L.total + 64);
            std::vector<uint8_t> hostFrame(L.total + 64, 0x80);
            uint8_t* base = host ? hostFrame.data() : dev.bytes();
            const bool semi = ref::semiPlanar(code);
            // The descriptor width counts components, and a semi-planar chroma row holds
            // interleaved pairs. The host frame uses the luma width, 7 here, even though it is
            // odd; the device frame uses whole pairs, two components for each chroma column.
            const uint32_t cw = semi ? (host ? w : 2 * L.cw) : L.cw;
            // The fields are data, width, pitch and height in that order. This set stays unchanged
            // as the valid base that each case starts from.
            const orvaChannelDescriptor_t good[3] = {{base, w, uint32_t(L.yPitch), h},
                                                     {base + L.second, cw, uint32_t(L.cPitch), L.ch},
                                                     {base + L.third, cw, uint32_t(L.cPitch), L.ch}};
            // The calls take pointers to non-const descriptors, so they get a copy and good keeps
            // its values.
            orvaChannelDescriptor_t d[3] = {good[0], good[1], good[2]};
            ASSERT_EQ(importCopy3(host, handle, &d[0], &d[1], semi ? nullptr : &d[2]), ORVA_OK)
                << code << (host ? " host" : " device");
            // A smaller frame, so that a refusal would be seen to keep it.
            orvaChannelDescriptor_t s[3] = {good[0], good[1], good[2]};
            // Only the visible size shrinks to 4x2. The data pointers and pitches stay those of
            // the 7x5 frame, which is valid because a pitch may be larger than its row.
            s[0].width = 4, s[0].height = 2;
            // Chroma of a 4x2 frame: the 4:4:4 codes (18 and up) keep 4x2, planar 4:2:0 has 2x1,
            // and semi-planar has one row of two pairs, that is 4 components by 1.
            const uint32_t scw = code >= 18 ? 4 : (semi ? 4 : 2), sch = code >= 18 ? 2 : 1;
            s[1].width = s[2].width = scw, s[1].height = s[2].height = sch;
            ASSERT_EQ(importCopy3(host, handle, &s[0], &s[1], &s[2]), ORVA_OK) << code;
            for (const DescCase& c : cases) {
                if (!(host ? c.host : c.device)) continue;
                // Semi-planar codes do not read the V descriptor, so a spoiled one would be
                // accepted and the expected refusal would not come.
                if (semi && (std::strncmp(c.what, "V ", 2) == 0)) continue;
                // Starting again from the valid set keeps the cases independent; otherwise each
                // would add its damage to that of the ones before.
                std::memcpy(d, good, sizeof d);
                c.mutate(d);
                EXPECT_EQ(importCopy3(host, handle, &d[0], &d[1], &d[2]), c.status)
                    << c.what << ", code " << code << (host ? " host" : " device");
                // A refusal must leave the 4x2 of the smaller frame. Had the spoiled frame been
                // taken, the destination would report a size near 7x5.
                EXPECT_EQ(dst->width, 4u);
                EXPECT_EQ(dst->height, 2u);
            }
            // Null descriptors: V is read only by the planar codes.
            std::memcpy(d, good, sizeof d);
            EXPECT_EQ(importCopy3(host, handle, nullptr, &d[1], &d[2]), ORVA_INVALID_VALUE);
            EXPECT_EQ(importCopy3(host, handle, &d[0], nullptr, &d[2]), ORVA_INVALID_VALUE);
            // For semi-planar codes this call succeeds and replaces the 4x2 frame, so it has to
            // come after the cases that check for that size.
            EXPECT_EQ(importCopy3(host, handle, &d[0], &d[1], nullptr), semi ? ORVA_OK : ORVA_INVALID_VALUE);
            EXPECT_EQ(destroyImport(host, handle), ORVA_OK);
        }
}

// 4:4:4 planes whose chroma is not the Y size; host 4:2:0 frames that carry
// no chroma block (width or height 1); the same from the device is fine.
TEST_F(SdiTest, ChromaSizeRefusals) {
    void* h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(createImport(true, &h, 19, 8, 8, &dst), ORVA_OK);
    std::vector<uint8_t> p(64, 0x80);
    // U is 4 wide where Y is 8, with a valid pitch and height, so the width alone is wrong. The
    // three planes can share one 64-byte buffer because an import just reads them.
    orvaChannelDescriptor_t y{p.data(), 8, 8, 8}, u{p.data(), 4, 8, 8}, v{p.data(), 8, 8, 8};
    EXPECT_EQ(importCopy3(true, h, &y, &u, &v), ORVA_INVALID_SIZE);
    u.width = 8;
    EXPECT_EQ(importCopy3(true, h, &y, &u, &v), ORVA_OK);
    EXPECT_EQ(destroyImport(true, h), ORVA_OK);

    for (uint32_t code : {1u, 4u, 7u, 10u})
        for (bool host : {true, false}) {
            ASSERT_EQ(createImport(host, &h, code, 8, 8, &dst), ORVA_OK);
            DeviceMem dev(256, 0x80);
            std::vector<uint8_t> hostFrame(256, 0x80);
            void* f = host ? static_cast<void*>(hostFrame.data()) : dev.ptr;
            const orvaStatus_t want = host ? ORVA_INVALID_SIZE : ORVA_OK;
            EXPECT_EQ(importCopy(host, h, f, 1, 4), want) << code;
            EXPECT_EQ(importCopy(host, h, f, 4, 1), want) << code;
            EXPECT_EQ(importCopy(host, h, f, 1, 1), want) << code;
            // 2x2 is the smallest frame with a whole 4:2:0 chroma block, and host and device agree
            // on it again.
            EXPECT_EQ(importCopy(host, h, f, 2, 2), ORVA_OK) << code;
            // The same size was just accepted, so the null pointer is what gives
            // ORVA_INVALID_VALUE.
            EXPECT_EQ(importCopy(host, h, nullptr, 2, 2), ORVA_INVALID_VALUE) << code;
            EXPECT_EQ(destroyImport(host, h), ORVA_OK);
        }
}

// ---------------------------------------------------------------- export sources

// Each export accepts exactly the sources its kernels read: RGB8 for the
// 8-bit codes, planar 12- and 16-bit RGB for the 10-bit codes.
TEST_F(SdiTest, ExportSourceFormats) {
    unsigned one = 1;
    // 15 formats by 25 codes on host and device make 750 combinations. The 4:2:2 codes skipped on
    // the device take away 6 x 15 = 90, which leaves 660 creates.
    for (uint32_t fmt = 0; fmt <= 14; ++fmt) {
        TestSurface src(4, 4, fmt);
        for (uint32_t code = 0; code <= 24; ++code) {
            // For example, code 7 is 10-bit and must take formats 13 and 14 and refuse 5, while
            // code 1 must take 5 and refuse the other fourteen.
            const bool ok = ref::tenBit(code) ? (fmt == 13 || fmt == 14) : fmt == 5;
            for (bool host : {true, false}) {
                // The 4:2:2 codes cannot be exported to the device whatever the source is, so
                // their status would say nothing about formats.
                if (!host && code >= 12 && code <= 17) continue;
                void* h = nullptr;
                // A new capture for each create, so that the message found below belongs to this
                // combination and not to an earlier one.
                TraceCapture trace;
                const orvaStatus_t st = createExport(host, &h, code, code == 24 ? &one : nullptr, 4, 4, src.handle());
                EXPECT_EQ(st, ok ? ORVA_OK : ORVA_UNSUPPORTED_SURFACE) << "code " << code << " format " << fmt;
                if (!ok) {
                    EXPECT_NE(trace.text().find("\tUnsupported surface format: "), std::string::npos);
                }
                // Tests the actual status, not ok, so a create that succeeds unexpectedly is still
                // destroyed and the remaining combinations go on cleanly.
                if (st == ORVA_OK) {
                    EXPECT_EQ(destroyExport(host, h), ORVA_OK);
                }
            }
        }
    }
}

// The static source bits of a 10-bit export: 10 up to the source's bits.
TEST_F(SdiTest, ExportSourceBitsRange) {
    // The upper limit follows the source format: format 14 takes 16 and refuses 17, format 13
    // takes 12 and refuses 13. The lower limit is 10 for both, so 9 is refused. Code 19 accepts 3
    // because an 8-bit code ignores the value.
    struct Case {
        uint32_t code, format;
        unsigned bits;
        orvaStatus_t status;
    } cases[] = {
        {21, 14, 9, ORVA_INVALID_VALUE}, {21, 14, 0, ORVA_INVALID_VALUE}, {21, 14, 17, ORVA_INVALID_VALUE},
        {21, 14, 10, ORVA_OK},           {21, 14, 16, ORVA_OK},           {7, 13, 12, ORVA_OK},
        {7, 13, 13, ORVA_INVALID_VALUE}, {10, 13, 11, ORVA_OK},           {10, 14, 3, ORVA_INVALID_VALUE},
        {19, 5, 3, ORVA_OK},  // read by the 10-bit codes only
    };
    for (const Case& c : cases) {
        TestSurface src(4, 4, c.format);
        void* h = nullptr;
        // The create takes a pointer to non-const, and c is const, so the value is passed through
        // a local copy.
        unsigned bits = c.bits;
        EXPECT_EQ(createExport(true, &h, c.code, &bits, 4, 4, src.handle()), c.status) << c.code << " " << c.bits;
        if (c.status == ORVA_OK) {
            EXPECT_EQ(destroyExport(true, h), ORVA_OK);
        }
    }
}

// Copy3 on an export can fail for three separate reasons: the target does not offer it for the
// code, the code's frame has no separate planes, or the descriptors are unusable. The statuses
// differ, and the source is filled first so that a missing image is not the cause.
TEST_F(SdiTest, ExportCopy3Refusals) {
    TestSurface src(4, 4, 5);
    src.fill(ref::randomRgb(4, 4, 255, 1));
    unsigned one = 1;
    void* h = nullptr;
    // Zeroed, so the data pointers are null and the sizes are 0. Nonzero sizes seen later must
    // therefore have been written by the library.
    orvaChannelDescriptor_t d[3] = {};
    {
        TraceCapture trace;
        // Creating the 4:2:0 export to the device succeeds. It is Copy3 on that handle that does
        // not apply, so the refusal appears at the copy.
        ASSERT_EQ(createExport(false, &h, 1, nullptr, 4, 4, src.handle()), ORVA_OK);
        EXPECT_EQ(exportCopy3(false, h, &d[0], &d[1], &d[2]), ORVA_UNAPPLICABLE_OPERATION);
        EXPECT_EQ(destroyExport(false, h), ORVA_OK);
        EXPECT_NE(trace.text().find("Unsupported algorithm\n"), std::string::npos);
    }
    // Packed 4:2:2 and RGBA hold their components in a single plane, so there are no Y, U and V
    // planes to hand out. Here the code is reported as the wrong format.
    for (uint32_t code : {13u, 24u}) {
        ASSERT_EQ(createExport(true, &h, code, &one, 4, 4, src.handle()), ORVA_OK);
        EXPECT_EQ(exportCopy3(true, h, &d[0], &d[1], &d[2]), ORVA_INVALID_FORMAT);
        EXPECT_EQ(destroyExport(true, h), ORVA_OK);
    }
    // The descriptors are filled also when the conversion then fails.
    ASSERT_EQ(createExport(false, &h, 19, nullptr, 4, 4, src.handle()), ORVA_OK);
    EXPECT_EQ(exportCopy3(false, h, &d[0], &d[1], &d[2]), ORVA_INVALID_VALUE);
    for (auto& c : d) {
        EXPECT_EQ(c.width, 4u);
        EXPECT_EQ(c.height, 4u);
        // The device export describes its planes with the pitch of the source surface, not with
        // the 4-byte row width, so a caller has to size its planes by the reported pitch.
        EXPECT_EQ(c.pitch, src.s.pitch);
    }
    EXPECT_EQ(exportCopy3(false, h, &d[0], nullptr, &d[2]), ORVA_INVALID_VALUE);
    EXPECT_EQ(destroyExport(false, h), ORVA_OK);
}

// A new source must match the maxima given at create and have a format the code can read. The
// accepted change comes last on the same handle, which shows that the two refusals before it left
// the handle usable.
TEST_F(SdiTest, ExportChangeSource) {
    TestSurface a(4, 4, 5), wider(6, 4, 5), planar(4, 4, 13), smaller(4, 4, 5);
    // Its maxima stay 4x4 and only the image inside is 2x2. It is accepted below, so the
    // comparison is with the maxima and not with the current image.
    smaller.fill(ref::randomRgb(2, 2, 255, 1));
    void* h = nullptr;
    for (bool host : {true, false}) {
        ASSERT_EQ(createExport(host, &h, 19, nullptr, 4, 4, a.handle()), ORVA_OK);
        EXPECT_EQ(host ? orvaSDIExportToHostChangeSrcBuffer(static_cast<ExportHost>(h), wider.handle())
                       : orvaSDIExportToDeviceChangeSrcBuffer(static_cast<ExportDevice>(h), wider.handle()),
                  ORVA_INVALID_SIZE);
        EXPECT_EQ(host ? orvaSDIExportToHostChangeSrcBuffer(static_cast<ExportHost>(h), planar.handle())
                       : orvaSDIExportToDeviceChangeSrcBuffer(static_cast<ExportDevice>(h), planar.handle()),
                  ORVA_UNSUPPORTED_SURFACE);
        EXPECT_EQ(host ? orvaSDIExportToHostChangeSrcBuffer(static_cast<ExportHost>(h), smaller.handle())
                       : orvaSDIExportToDeviceChangeSrcBuffer(static_cast<ExportDevice>(h), smaller.handle()),
                  ORVA_OK);
        EXPECT_EQ(destroyExport(host, h), ORVA_OK);
    }
}

// Checks how much GPU memory each kind of handle reports, then that calls with a null handle are
// refused.
TEST_F(SdiTest, HandlesAndMemory) {
    TestSurface src(64, 32, 5);
    void* h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    unsigned bytes = 0;
    // Host imports stage the frame; device imports hold only the destination.
    ASSERT_EQ(createImport(true, &h, 1, 64, 32, &dst), ORVA_OK);
    EXPECT_EQ(orvaSDIImportFromHostGetAllocatedGpuMemorySize(static_cast<ImportHost>(h), &bytes), ORVA_OK);
    // The RGB destination takes 64 x 32 x 3 = 6144 bytes and the staged 4:2:0 frame 64 x 32 x 3 /
    // 2 = 3072, so at least 9216. It is a lower bound because row padding may add to it.
    EXPECT_GE(bytes, 64u * 32 * 3 + 64 * 32 * 3 / 2);
    EXPECT_EQ(destroyImport(true, h), ORVA_OK);
    ASSERT_EQ(createImport(false, &h, 1, 64, 32, &dst), ORVA_OK);
    EXPECT_EQ(orvaSDIImportFromDeviceGetAllocatedGpuMemorySize(static_cast<ImportDevice>(h), &bytes), ORVA_OK);
    // Just the 6144 bytes of the destination, and exact: the 192-byte rows of a 64-pixel RGB image
    // get no padding in this count.
    EXPECT_EQ(bytes, 64u * 32 * 3);
    EXPECT_EQ(destroyImport(false, h), ORVA_OK);
    ASSERT_EQ(createExport(false, &h, 1, nullptr, 64, 32, src.handle()), ORVA_OK);
    EXPECT_EQ(orvaSDIExportToDeviceGetAllocatedGpuMemorySize(static_cast<ExportDevice>(h), &bytes), ORVA_OK);
    // The source and the target both belong to the caller, so the handle owns no image memory.
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(destroyExport(false, h), ORVA_OK);
    ASSERT_EQ(createExport(true, &h, 1, nullptr, 64, 32, src.handle()), ORVA_OK);
    EXPECT_EQ(orvaSDIExportToHostGetAllocatedGpuMemorySize(static_cast<ExportHost>(h), &bytes), ORVA_OK);
    // An export to the host stages the converted frame, 3072 bytes before padding, and does not
    // count the caller's source.
    EXPECT_GE(bytes, 64u * 32 * 3 / 2);
    EXPECT_EQ(destroyExport(true, h), ORVA_OK);
    // A handle that is not live.
    unsigned w, hh;
    // The source pointer is null as well, yet the status names the handle, so the handle is
    // checked first.
    EXPECT_EQ(orvaSDIImportFromHostCopy(nullptr, nullptr, 2, 2), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaSDIExportToHostCopy(nullptr, nullptr, &w, &hh), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaSDIExportToDeviceGetAllocatedGpuMemorySize(nullptr, &bytes), ORVA_INVALID_HANDLE);
}

// ---------------------------------------------------------------- labels

// Every exported call traces its label exactly, including the upper-case
// "Device" of some and the Copy3 of the exports, which traces Copy's label.
TEST_F(SdiTest, CallLabels) {
    TestSurface src(4, 4, 5), other(4, 4, 5);
    src.fill(ref::randomRgb(4, 4, 255, 1));
    other.fill(ref::randomRgb(4, 4, 255, 2));
    // One capture spans both passes of the loop, and the counts at the end depend on that. A
    // further call added inside the loop changes them.
    TraceCapture trace;
    std::vector<uint8_t> hostBuf(256, 0x80);
    DeviceMem devBuf(256, 0x80);
    for (bool host : {true, false}) {
        void* h = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        void* buf = host ? static_cast<void*>(hostBuf.data()) : devBuf.ptr;
        ASSERT_EQ(createImport(host, &h, 19, 4, 4, &dst), ORVA_OK);
        ASSERT_EQ(importCopy(host, h, buf, 4, 4), ORVA_OK);
        // The three planes may share a buffer because they are just read. Their pitch of 4 is also
        // what the "pitch: 4" line looked for at the end can come from.
        orvaChannelDescriptor_t p[3] = {{buf, 4, 4, 4}, {buf, 4, 4, 4}, {buf, 4, 4, 4}};
        ASSERT_EQ(importCopy3(host, h, &p[0], &p[1], &p[2]), ORVA_OK);
        ASSERT_EQ(destroyImport(host, h), ORVA_OK);

        ASSERT_EQ(createExport(host, &h, 19, nullptr, 4, 4, src.handle()), ORVA_OK);
        ASSERT_EQ(host ? orvaSDIExportToHostChangeSrcBuffer(static_cast<ExportHost>(h), other.handle())
                       : orvaSDIExportToDeviceChangeSrcBuffer(static_cast<ExportDevice>(h), other.handle()),
                  ORVA_OK);
        unsigned w, hh;
        ASSERT_EQ(exportCopy(host, h, buf, &w, &hh), ORVA_OK);
        std::vector<uint8_t> planes[3];
        std::unique_ptr<DeviceMem> dplanes[3];
        orvaChannelDescriptor_t d[3];
        // Only the data pointers are set; the export fills in width, pitch and height itself.
        for (int k = 0; k < 3; ++k) {
            planes[k].resize(64);
            dplanes[k] = std::make_unique<DeviceMem>(64);
            d[k] = orvaChannelDescriptor_t{host ? planes[k].data() : dplanes[k]->ptr, 0, 0, 0};
        }
        ASSERT_EQ(exportCopy3(host, h, &d[0], &d[1], &d[2]), ORVA_OK);
        ASSERT_EQ(destroyExport(host, h), ORVA_OK);
    }
    const std::string t = trace.text();
    const char* once[] = {
        "SDI Import from host. Create\n",      "SDI Import from host. Copy\n",
        "SDI Import from host. Copy3\n",       "SDI Import from host. Destroy\n",
        "SDI Import from host. Destroyed.\n",  "SDI Import from Device. Create\n",
        "SDI Import from Device. Copy\n",      "SDI Import from Device. Copy3\n",
        "SDI Import from Device. Destroy\n",   "SDI Import from Device. Destroyed.\n",
        "SDI Export to host. Create\n",        "SDI Export to host. Change source buffer\n",
        "SDI Export to host. Destroy\n",       "SDI Export to host. Destroyed.\n",
        "SDI Export to Device. Create\n",      "SDI Export to device. Change source buffer\n",
        "SDI Export to Device. Copy\n",        "SDI Export to device. Copy\n",
        "SDI Export to Device. Destroy\n",     "SDI Export to Device. Destroyed.\n",
    };
    // The leading newline makes the label match a whole line, so "Copy" is not found inside
    // another line. The search is case-sensitive, which keeps "Export to Device. Copy" and "Export
    // to device. Copy" apart at one each.
    for (const char* l : once) EXPECT_EQ(count(t, std::string("\n") + l), 1u) << l;
    EXPECT_EQ(count(t, "\nSDI Export to host. Copy\n"), 2u);  // Copy and Copy3
    // Four creates name the format: one import and one export in each of the two passes. The
    // maximum width is traced by the same four.
    EXPECT_EQ(count(t, "\tSDI format: YCbCr444 BT.601\n"), 4u);
    EXPECT_EQ(count(t, "\tmax width: 4\n"), 4u);
    // For the arguments it is enough that they appear, since several calls trace the same ones.
    for (const char* arg : {"\tsource buffer: ", "\tsource Y:\n", "\tsource U:\n", "\tsource V:\n",
                            "\tdestination pointer: ", "\tdestination Y:\n", "\tdestination U:\n",
                            "\tdestination V:\n", "\t\tpitch: 4\n"})
        EXPECT_NE(t.find(arg), std::string::npos) << arg;
}

// Each launcher's kernel label, as reported when its launch fails.
TEST_F(SdiTest, KernelLabels) {
    // label has two uses: it selects the launch that is made to fail, and it is the text expected
    // in the trace. Codes that share a kernel share a label, such as 1 and 4 or 7 and 10.
    struct Case {
        bool import;
        uint32_t code;
        const char* label;
    } cases[] = {
        {true, 13, "YCbCr422 to RGB"},   {true, 24, "GPURGBAImport"},       {true, 19, "GPUYCbCr444ToRgb"},
        {true, 22, "GPUYCbCr444ToRgb_16"}, {true, 7, "GPUYCbCr420ToRgb_16"}, {true, 10, "GPUYCbCr420ToRgb_16"},
        {true, 1, "GPUYCbCr420ToRgb"},   {true, 4, "GPUYCbCr420ToRgb"},     {false, 19, "RGB to YCbCr444"},
        {false, 22, "RGB to YCbCr444"},  {false, 24, "GPURGBAExport"},      {false, 13, "RGB to YCbCr422"},
        {false, 7, "GPURgbToYCbCr420_16"}, {false, 10, "GPURgbToYCbCr420_16"}, {false, 1, "GPURgbToYCbCr420 2"},
        {false, 4, "GPURgbToYCbCr420 2"},
    };
    std::vector<uint8_t> buf(4 * 4 * 4 * 3, 0x80);
    unsigned one = 1;
    for (const Case& c : cases) {
        TraceCapture trace;
        void* h = nullptr;
        if (c.import) {
            orvaDeviceSurfaceBufferHandle_t dst = nullptr;
            ASSERT_EQ(createImport(true, &h, c.code, 4, 4, &dst), ORVA_OK);
            // Armed after the create and right before the copy, so the failure falls on the copy's
            // launch. The destroy that follows must still succeed on the handle.
            gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, c.label);
            EXPECT_EQ(importCopy(true, h, buf.data(), 4, 4), ORVA_INTERNAL_ERROR) << c.label;
            EXPECT_EQ(destroyImport(true, h), ORVA_OK);
        } else {
            // The 10-bit exports need a 12- or 16-bit planar source and the others RGB8; with the
            // wrong format the create would be refused before there was a kernel to launch.
            TestSurface src(4, 4, ref::tenBit(c.code) ? 14 : 5);
            ASSERT_EQ(createExport(true, &h, c.code, c.code == 24 ? &one : nullptr, 4, 4, src.handle()), ORVA_OK);
            gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, c.label);
            unsigned w, hh;
            EXPECT_EQ(exportCopy(true, h, buf.data(), &w, &hh), ORVA_INTERNAL_ERROR) << c.label;
            EXPECT_EQ(destroyExport(true, h), ORVA_OK);
        }
        // The tab before and " failure: " after pin the full label. Without them
        // "GPUYCbCr420ToRgb" would also be found inside "GPUYCbCr420ToRgb_16".
        EXPECT_NE(trace.text().find(std::string("\t") + c.label + " failure: "), std::string::npos) << c.label;
    }
}

// A code outside a launcher's set is an internal error.
TEST_F(SdiTest, LauncherCodeChecks) {
    // Runs a launcher and turns its exception into a status, or ORVA_OK if it returns. Both
    // returns must have the same type for the lambda to compile, which is why ORVA_OK is cast to
    // uint32_t, and the expected values are cast to match.
    auto status = [](auto&& f) {
        try {
            f();
        } catch (const orvaException& e) {
            return e.status();
        }
        return uint32_t(ORVA_OK);
    };
    // One small buffer stands in for each plane and surface, which is enough because the code is
    // expected to be refused before anything is converted.
    uint8_t b[64] = {};
    // Most of the codes lie right at the edge of the set: 11 is one below the 4:2:2 codes 12 to 17
    // and 18, used for the export further down, is one above. A range check that is off by one
    // would let them through.
    EXPECT_EQ(status([&] { launchYCbCr422ToRgb(11, b, 8, b, 8, 2, 2); }), uint32_t(ORVA_INTERNAL_ERROR));
    EXPECT_EQ(status([&] { launchRgbaImport(23, b, 8, b, 8, 2, 2); }), uint32_t(ORVA_INTERNAL_ERROR));
    EXPECT_EQ(status([&] { launchYCbCr444ToRgb(21, b, 4, b, b, 4, b, 8, 2, 2); }), uint32_t(ORVA_INTERNAL_ERROR));
    EXPECT_EQ(status([&] { launchYCbCr444ToRgb16(18, 16, b, 4, b, b, 4, b, b, b, 4, 2, 2); }),
              uint32_t(ORVA_INTERNAL_ERROR));
    EXPECT_EQ(status([&] { launchYCbCr420ToRgb16(5, 16, b, 4, b, b, 4, b, b, b, 4, 2, 2, 1, 1); }),
              uint32_t(ORVA_INTERNAL_ERROR));
    EXPECT_EQ(status([&] { launchYCbCr420ToRgb(6, b, 8, b, 4, b, b, 4, 2, 2, 1, 1); }),
              uint32_t(ORVA_INTERNAL_ERROR));
    // This launcher serves both 4:4:4 depths, with the source bits as its second argument, so 17
    // is tried, one below the lowest 4:4:4 code, 18.
    EXPECT_EQ(status([&] { launchRgbToYCbCr444(17, 16, b, b, b, 8, b, b, b, 4, 2, 2); }),
              uint32_t(ORVA_INTERNAL_ERROR));
    EXPECT_EQ(status([&] { launchRgbaExport(0, 1, b, 8, b, 8, 2, 2); }), uint32_t(ORVA_INTERNAL_ERROR));
    EXPECT_EQ(status([&] { launchRgbToYCbCr422(18, b, 8, b, 4, 2, 2); }), uint32_t(ORVA_INTERNAL_ERROR));
    EXPECT_EQ(status([&] { launchRgbToYCbCr420_16(3, 16, b, b, b, 4, b, 4, b, b, 4, 2, 2); }),
              uint32_t(ORVA_INTERNAL_ERROR));
    EXPECT_EQ(status([&] { launchRgbToYCbCr420(6, b, 8, b, 4, b, b, 4, 2, 2); }), uint32_t(ORVA_INTERNAL_ERROR));
}
