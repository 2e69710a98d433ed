// SDI import and export against the float reference of the conversion
// formulas: the standards' anchor values, then every code, host and device,
// one-buffer and three-plane calls, at odd and tile-straddling sizes.
#include <cstring>

#include "sdi_reference.h"

namespace {

struct Size {
    uint32_t w, h;
};

// ---------------------------------------------------------------- import helpers

struct Import {
    // Chooses between the host and the device family of calls. The handle's real type follows from
    // it, so it must keep its value from create to destroy.
    bool host;
    // Held as void* so that one member serves both handle types; each call casts it back according
    // to host. Null means there is nothing to destroy.
    void* handle = nullptr;
    // Filled by the create call. The tests read the converted pixels from this surface after each
    // copy and do not destroy it themselves.
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    // Uses EXPECT rather than ASSERT because GoogleTest's ASSERT macros return from the function,
    // which a constructor does not allow. After a failed create the test therefore runs on, and
    // the first ASSERT on a copy has to stop it. Pass expect to test a create that should be
    // refused.
    Import(bool host_, uint32_t code, uint32_t maxW, uint32_t maxH, orvaStatus_t expect = ORVA_OK) : host(host_) {
        orvaStatus_t st = host ? orvaSDIImportFromHostCreate(reinterpret_cast<orvaSDIImportFromHostHandle_t*>(&handle),
                                                             code, maxW, maxH, &dst)
                               : orvaSDIImportFromDeviceCreate(
                                     reinterpret_cast<orvaSDIImportFromDeviceHandle_t*>(&handle), code, maxW, maxH, &dst);
        EXPECT_EQ(st, expect);
    }
    // Destroying through the handle's own family also checks the status, so a failing destroy
    // fails the test that owned the object. Do not copy an Import: both copies would hold the same
    // handle and destroy it twice.
    ~Import() {
        if (!handle) return;
        if (host)
            EXPECT_EQ(orvaSDIImportFromHostDestroy(static_cast<orvaSDIImportFromHostHandle_t>(handle)), ORVA_OK);
        else
            EXPECT_EQ(orvaSDIImportFromDeviceDestroy(static_cast<orvaSDIImportFromDeviceHandle_t>(handle)), ORVA_OK);
    }
    // src must match the host flag: ordinary memory for a host import, device memory for a device
    // import. w and h may be smaller than the maximum given at create.
    orvaStatus_t copy(void* src, uint32_t w, uint32_t h) {
        return host ? orvaSDIImportFromHostCopy(static_cast<orvaSDIImportFromHostHandle_t>(handle), src, w, h)
                    : orvaSDIImportFromDeviceCopy(static_cast<orvaSDIImportFromDeviceHandle_t>(handle), src, w, h);
    }
    // For semi-planar codes v is passed as null, since Cb and Cr share the plane described by u.
    orvaStatus_t copy3(orvaChannelDescriptor_t* y, orvaChannelDescriptor_t* u, orvaChannelDescriptor_t* v) {
        return host ? orvaSDIImportFromHostCopy3(static_cast<orvaSDIImportFromHostHandle_t>(handle), y, u, v)
                    : orvaSDIImportFromDeviceCopy3(static_cast<orvaSDIImportFromDeviceHandle_t>(handle), y, u, v);
    }
};

// Frame bytes of planes P in the one-buffer layout; on the device for a
// device import.
struct Frame {
    // Declared first because the constructor body sizes and writes bytes from it. The layout
    // depends on host as well as on the code, so a Frame built for one side cannot be handed to
    // the other.
    ref::Layout L;
    // Kept for device frames too, so a test can still compare against the source bytes after the
    // upload.
    std::vector<uint8_t> bytes;
    // Set only for device frames; data() tells the two cases apart by whether it is null.
    std::unique_ptr<DeviceMem> dev;
    // The buffer starts as 0xA5, so bytes that writeFrame leaves alone, such as row padding, hold
    // a visible pattern instead of zero. The device copy is built from bytes and so has to come
    // after writeFrame.
    Frame(uint32_t code, bool host, const ref::Planes& P) : L(ref::importLayout(code, host, P.w, P.h)) {
        bytes.assign(L.total, 0xA5);
        ref::writeFrame(code, L, P, bytes.data());
        if (!host) dev = std::make_unique<DeviceMem>(bytes);
    }
    uint8_t* data() { return dev ? dev->bytes() : bytes.data(); }
};

// Checks the surface geometry first, then each pixel against the reference. A failed ASSERT here
// leaves only this function; the calling test carries on with its next size.
void expectImported(uint32_t code, const ref::Planes& P, orvaDeviceSurfaceBufferHandle_t dst, const char* what) {
    // The surface must report the size of the frame just copied, not the maximum of the import.
    // The pitch is checked in the same way, from the frame's width.
    ASSERT_EQ(dst->width, P.w);
    ASSERT_EQ(dst->height, P.h);
    ASSERT_EQ(dst->pitch, surfacePitch(dst->surfaceFmt, P.w));
    SurfaceReader rd(dst);
    // Limits the output when a whole frame is wrong. The limit is tested between pixels, not
    // channels, so up to seven failures can appear: four already counted, then a pixel with three
    // bad channels.
    int bad = 0;
    for (uint32_t y = 0; y < P.h && bad < 5; ++y)
        for (uint32_t x = 0; x < P.w && bad < 5; ++x) {
            int e[3];
            ref::expectedPixel(code, P, x, y, e);
            for (int c = 0; c < 3; ++c)
                if (rd.at(x, y, c) != e[c]) {
                    ADD_FAILURE() << what << " code " << code << " " << P.w << "x" << P.h << " pixel (" << x << ","
                                  << y << ") channel " << c << ": " << rd.at(x, y, c) << " != " << e[c];
                    ++bad;
                }
        }
}

// Takes the chroma plane size from the import layout, so the planes fit the Frame later built with
// the same code, host flag and size.
ref::Planes planesFor(uint32_t code, bool host, uint32_t w, uint32_t h, uint32_t seed) {
    const ref::Layout L = ref::importLayout(code, host, w, h);
    return ref::randomPlanes(code, w, h, L.cw, L.ch, seed);
}

}  // namespace

// ---------------------------------------------------------------- anchors

// The reference itself at the standards' anchor points.
TEST(SdiReference, StandardAnchors) {
    using namespace ref;
    // Limited range BT.601 and BT.709: 16..235 luma spans black to white.
    for (int t : {0, 2}) {
        // The first argument selects the conversion: 0 and 2 are the limited-range ones, 1 is full
        // range. The second is the bit depth of the samples.
        const Rgb w = toRgb(t, 8, 235, 128, 128), k = toRgb(t, 8, 16, 128, 128);
        EXPECT_EQ(out8(w.r), 255); EXPECT_EQ(out8(w.g), 255); EXPECT_EQ(out8(w.b), 255);
        EXPECT_EQ(out8(k.r), 0); EXPECT_EQ(out8(k.g), 0); EXPECT_EQ(out8(k.b), 0);
        // White in the other direction: 16 + 219 * 255 / 255 = 235, with both chroma terms
        // cancelling to the midpoint 128.
        EXPECT_EQ(finishY(t, 8, toY(t, 8, 255, 255, 255)), 235);
        EXPECT_EQ(finishC(t, 8, toCb(t, 8, 255, 255, 255)), 128);
        EXPECT_EQ(finishY(t, 8, toY(t, 8, 0, 0, 0)), 16);
        // Clamps at 16..235 and 16..240.
        EXPECT_EQ(finishC(t, 8, 250.0f), 240);
        // Inputs outside the range, as rounding or saturated colours can produce, are brought back
        // to the nearest limit: 250 to 235 and 3 to 16.
        EXPECT_EQ(finishY(t, 8, 250.0f), 235);
        EXPECT_EQ(finishY(t, 8, 3.0f), 16);
        // Ten bits: 64..940 luma, 64..960 chroma.
        EXPECT_EQ(finishY(t, 10, toY(t, 10, 1023, 1023, 1023)), 940);
        // Ten-bit limits are four times the eight-bit ones: 16 * 4 = 64, 235 * 4 = 940 and 240 * 4
        // = 960.
        EXPECT_EQ(finishY(t, 10, toY(t, 10, 0, 0, 0)), 64);
        EXPECT_EQ(finishC(t, 10, 1000.0f), 960);
        EXPECT_EQ(finishC(t, 10, 10.0f), 64);
        // The 10-bit paths keep the 8-bit scale: white comes back as 1020.
        EXPECT_EQ(out12(toRgb(t, 10, 940, 512, 512).r), 4080);
        EXPECT_EQ(out12(toRgb(t, 10, 64, 512, 512).g), 0);
    }
    // BT.601 limited pure red.
    EXPECT_EQ(finishY(0, 8, toY(0, 8, 255, 0, 0)), 81);
    // BT.601 weighs red by 0.299, so Y is 16 + 0.299 * 219 = 81.5, cut to 81 above. Cb is 128 -
    // 37.8 = 90.2, giving 90, and Cr is 128 + 112 = 240, exactly the upper limit.
    EXPECT_EQ(finishC(0, 8, toCb(0, 8, 255, 0, 0)), 90);
    EXPECT_EQ(finishC(0, 8, toCr(0, 8, 255, 0, 0)), 240);
    // Full range (JFIF): white and black, no clamps.
    const Rgb w = toRgb(1, 8, 255, 128, 128);
    EXPECT_EQ(out8(w.r), 255); EXPECT_EQ(out8(w.g), 255); EXPECT_EQ(out8(w.b), 255);
    // Full range has no offset on luma, so 255 and 0 come back unchanged, while chroma is still
    // centred on 128.
    EXPECT_EQ(finishY(1, 8, toY(1, 8, 255, 255, 255)), 255);
    EXPECT_EQ(finishC(1, 8, toCb(1, 8, 255, 255, 255)), 128);
    EXPECT_EQ(finishY(1, 8, toY(1, 8, 0, 0, 0)), 0);
    EXPECT_EQ(finishC(1, 8, toCr(1, 8, 0, 0, 0)), 128);
    // Comparisons with NaN are false, so the result of a clamp depends on the order of its
    // operands. This fixes the result at 0.
    EXPECT_EQ(out8(std::nanf("")), 0);
}

// Anchor samples through the library: one 2 x 2 frame of equal samples per
// case, from the host.
TEST_F(SdiTest, ImportAnchors) {
    // The samples are given as plain values, whatever bits of the word they occupy; writeFrame
    // does the placement. The rgb values are on the surface's own scale, up to 255 for the 8-bit
    // codes and up to 4092 for the 10-bit ones. The luma values 250 and 5 with code 1 lie outside
    // 16..235 and must saturate to white and black.
    struct Case {
        uint32_t code;
        int y, cb, cr;
        int rgb[3];
    } cases[] = {
        {0, 255, 128, 128, {255, 255, 255}}, {0, 0, 128, 128, {0, 0, 0}},       {1, 235, 128, 128, {255, 255, 255}},
        {1, 16, 128, 128, {0, 0, 0}},        {1, 250, 128, 128, {255, 255, 255}}, {1, 5, 128, 128, {0, 0, 0}},
        {2, 235, 128, 128, {255, 255, 255}}, {2, 16, 128, 128, {0, 0, 0}},       {4, 235, 128, 128, {255, 255, 255}},
        {13, 235, 128, 128, {255, 255, 255}}, {19, 16, 128, 128, {0, 0, 0}},
        // Ten bits: limited white is 1020 (times 4 in the 12-bit planes).
        {7, 940, 512, 512, {4080, 4080, 4080}}, {10, 940, 512, 512, {4080, 4080, 4080}},
        {22, 940, 512, 512, {4080, 4080, 4080}}, {10, 64, 512, 512, {0, 0, 0}},
        {6, 1023, 512, 512, {4092, 4092, 4092}}, {9, 1023, 512, 512, {4092, 4092, 4092}},
        {21, 1023, 512, 512, {4092, 4092, 4092}},
    };
    for (const Case& c : cases) {
        // Used only to get planes of the right size; the three fills replace every random value.
        // They must run before the Frame is built, because its constructor writes the planes into
        // bytes.
        ref::Planes P = planesFor(c.code, true, 2, 2, 1);
        std::fill(P.y.begin(), P.y.end(), c.y);
        std::fill(P.cb.begin(), P.cb.end(), c.cb);
        std::fill(P.cr.begin(), P.cr.end(), c.cr);
        Frame f(c.code, true, P);
        Import im(true, c.code, 2, 2);
        ASSERT_EQ(im.copy(f.data(), 2, 2), ORVA_OK);
        SurfaceReader rd(im.dst);
        // One pixel is enough, since all samples of a plane are equal. The last one, (1, 1), also
        // depends on the second row and column being converted.
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(rd.at(1, 1, ch), c.rgb[ch]) << "code " << c.code << " Y " << c.y;
    }
}

// 10-bit words: P010 and 10-bit 4:4:4 hold the value in bits 15..6 (0xFFC0
// is 1023), the 10-bit planar 4:2:0 codes in bits 9..0 (0x03FF).
TEST_F(SdiTest, TenBitPlacement) {
    for (uint32_t code : {6u, 9u, 21u}) {
        const ref::Layout L = ref::importLayout(code, true, 2, 2);
        std::vector<uint8_t> f(L.total);
        // The same two values in both placements: 1023 is 0x03FF and becomes 0xFFC0 when shifted
        // left by 6; neutral chroma 512 is 0x0200 and becomes 0x8000.
        const uint32_t luma = code == 9 ? 0x03FF : 0xFFC0, chroma = code == 9 ? 0x0200 : 0x8000;
        // Everything before L.second is luma and everything after it chroma. With one value for
        // all chroma words, the same two loops serve interleaved and separate chroma planes.
        for (uint64_t o = 0; o < L.second; o += 2) ref::put16(&f[o], luma);
        for (uint64_t o = L.second; o < L.total; o += 2) ref::put16(&f[o], chroma);
        Import im(true, code, 2, 2);
        ASSERT_EQ(im.copy(f.data(), 2, 2), ORVA_OK);
        SurfaceReader rd(im.dst);
        // Full-range white gives 1023 * 4 = 4092. A reader that took code 9's word from the upper
        // bits would see 0x03FF >> 6 = 15, almost black.
        EXPECT_EQ(rd.at(0, 0, 0), 4092) << code;
        EXPECT_EQ(rd.at(1, 1, 2), 4092) << code;
    }
}

// RGBA: bytes R, G, B, A; alpha has no influence.
TEST_F(SdiTest, RgbaImportIgnoresAlpha) {
    for (bool host : {true, false}) {
        // Four pixels of two packed rows, each with a different alpha (255, 0, 77, 128), so any
        // use of alpha would show up as a wrong colour.
        std::vector<uint8_t> f = {10, 20, 30, 255, 40, 50, 60, 0, 1, 2, 3, 77, 250, 251, 252, 128};
        DeviceMem d(f);
        Import im(host, 24, 2, 2);
        ASSERT_EQ(im.copy(host ? f.data() : d.ptr, 2, 2), ORVA_OK);
        SurfaceReader rd(im.dst);
        // Pixel p lies at column p % 2 of row p / 2; p = 3 is (1, 1) and is compared with bytes 12
        // to 14: 250, 251, 252.
        for (uint32_t p = 0; p < 4; ++p)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(rd.at(p % 2, p / 2, c), f[4 * p + c]);
    }
}

// CbYCrY and CrYCbY: (128, Y, 128, Y) converts alike; (64, Y, 192, Y) swaps
// the roles of 64 and 192.
TEST_F(SdiTest, PackedChromaOrder) {
    // Returns the six channel values of the first row. The lambda returns a value, so it has to
    // use EXPECT: an ASSERT would need a void return type.
    auto run = [](uint32_t code, uint8_t c1, uint8_t c2) {
        // Two equal rows of one four-byte group each, which holds two pixels: a shared chroma pair
        // and the lumas 100 and 200.
        std::vector<uint8_t> f = {c1, 100, c2, 200, c1, 100, c2, 200};
        Import im(true, code, 2, 2);
        EXPECT_EQ(im.copy(f.data(), 2, 2), ORVA_OK);
        SurfaceReader rd(im.dst);
        std::vector<int> out;
        for (uint32_t x = 0; x < 2; ++x)
            for (int c = 0; c < 3; ++c) out.push_back(rd.at(x, 0, c));
        return out;
    };
    EXPECT_EQ(run(13, 128, 128), run(16, 128, 128));
    EXPECT_EQ(run(13, 64, 192), run(16, 192, 64));
    // Guards the two checks above, which would also pass if chroma were ignored or both codes read
    // it in the same order.
    EXPECT_NE(run(13, 64, 192), run(16, 64, 192));
}

// ---------------------------------------------------------------- every code

class ImportAllCodes : public SdiTest, public ::testing::WithParamInterface<uint32_t> {};

// One-buffer frames from host and device at odd and tile-straddling sizes;
// YV12 is Y, Cr, Cb and the other planar codes Y, Cb, Cr (the reference
// writes the layout), 4:2:0 frames of odd size use the last chroma row and
// column present.
TEST_P(ImportAllCodes, OneBufferMatchesReference) {
    const uint32_t code = GetParam();
    // One import handle converts all sizes in turn, the last being its maximum, so state left over
    // from a smaller frame would show in the next one.
    const Size sizes[] = {{2, 2}, {6, 3}, {5, 5}, {7, 3}, {1922, 1081}};
    for (bool host : {true, false}) {
        if (!host && code >= 12 && code <= 17) continue;  // 4:2:2 is host only
        Import im(host, code, 1922, 1081);
        for (const Size& s : sizes) {
            // A packed 4:2:2 group covers two pixels, so odd widths are skipped. That leaves 2x2,
            // 6x3 and 1922x1081 for these codes.
            if (code >= 12 && code <= 17 && s.w % 2) continue;
            // The seed differs for each size of a code, for example 16 + code for 2x2 and 45 +
            // code for 6x3, so pixels left from the previous copy are unlikely to pass as the new
            // frame.
            const ref::Planes P = planesFor(code, host, s.w, s.h, 7 * s.w + s.h + code);
            Frame f(code, host, P);
            // RGBA needs no colour conversion, so the surface is compared with the source bytes
            // directly. Rows are packed at 4 * w bytes for host and device alike, and f.bytes
            // remains readable here even for a device frame.
            if (code == 24) {
                ASSERT_EQ(im.copy(f.data(), s.w, s.h), ORVA_OK);
                SurfaceReader rd(im.dst);
                for (uint32_t y = 0; y < s.h; ++y)
                    for (uint32_t x = 0; x < s.w; ++x)
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(rd.at(x, y, c), f.bytes[4 * (size_t(y) * s.w + x) + c]);
                continue;
            }
            // RGBA frames are written by writeFrame as zeros; its planes are
            // only read by the YCbCr codes.
            ASSERT_EQ(im.copy(f.data(), s.w, s.h), ORVA_OK) << code << " " << s.w << "x" << s.h;
            expectImported(code, P, im.dst, host ? "host" : "device");
        }
    }
}

// Copy3 with separately placed planes whose pitches exceed the row bytes.
TEST_P(ImportAllCodes, ThreePlanesWithPaddedPitches) {
    const uint32_t code = GetParam();
    if (code >= 12 && (code <= 17 || code == 24)) {
        // Packed layouts have no three-plane form.
        for (bool host : {true, false}) {
            // Codes 12 to 17 have no device import to create, so on the device only code 24 is
            // tried.
            if (!host && code != 24) continue;
            Import im(host, code, 4, 4);
            // The descriptors hold null pointers and zero sizes, yet the expected status concerns
            // the format. The format therefore has to be judged before the descriptors are.
            orvaChannelDescriptor_t d = {};
            EXPECT_EQ(im.copy3(&d, &d, &d), ORVA_INVALID_FORMAT);
        }
        return;
    }
    const Size sizes[] = {{6, 3}, {7, 5}, {130, 34}};
    for (bool host : {true, false}) {
        Import im(host, code, 130, 34);
        for (const Size& s : sizes) {
            const ref::Planes P = planesFor(code, host, s.w, s.h, s.w * 3 + code);
            const ref::Layout L = ref::importLayout(code, host, s.w, s.h);
            // The same planes with 36 (device: 36) extra bytes a row.
            ref::Layout W = L;
            // Only the pitches grow; the offsets below must be worked out again from them, because
            // each plane starts where the padded rows of the one before it end.
            W.yPitch = L.yPitch + 36;
            W.cPitch = L.cPitch + 36;
            // A semi-planar code has just two planes, so its total equals W.third and nothing lies
            // at that offset.
            W.second = W.yPitch * s.h;
            W.third = W.second + W.cPitch * L.ch;
            W.total = ref::semiPlanar(code) ? W.third : W.third + W.cPitch * L.ch;
            // The padding keeps 0x5A, so an import that ignored the given pitch would read pattern
            // bytes as samples and miss the reference.
            std::vector<uint8_t> bytes(W.total, 0x5A);
            ref::writeFrame(code, W, P, bytes.data());
            DeviceMem dev(bytes);
            uint8_t* base = host ? bytes.data() : dev.bytes();
            // A semi-planar row interleaves Cb and Cr and so holds two samples per chroma column:
            // at w = 6 with cw = 3 that makes 6.
            const uint32_t unitsPerRow = ref::semiPlanar(code) ? 2 * L.cw : L.cw;
            // The initialisers are in the order pointer, width, pitch, height. Width counts
            // samples, pitch counts bytes.
            orvaChannelDescriptor_t y{base, s.w, uint32_t(W.yPitch), s.h};
            orvaChannelDescriptor_t u{base + W.second, unitsPerRow, uint32_t(W.cPitch), L.ch};
            orvaChannelDescriptor_t v{base + W.third, unitsPerRow, uint32_t(W.cPitch), L.ch};
            // Matters for odd widths: at w = 7 the doubled count above is even and cannot equal
            // the 7 a host row is described with.
            if (host && ref::semiPlanar(code)) u.width = s.w;  // host NV12 rows carry w samples
            // For semi-planar codes v would point at the end of the buffer, so null is passed in
            // its place.
            ASSERT_EQ(im.copy3(&y, &u, ref::semiPlanar(code) ? nullptr : &v), ORVA_OK)
                << code << " " << s.w << "x" << s.h << (host ? " host" : " device");
            expectImported(code, P, im.dst, host ? "host copy3" : "device copy3");
        }
    }
}

// Range excludes its upper end, so the codes run from 0 to 24.
INSTANTIATE_TEST_SUITE_P(Codes, ImportAllCodes, ::testing::Range(0u, 25u));

// ---------------------------------------------------------------- export

namespace {

struct Export {
    // As in Import, this flag decides which handle type the void pointer stands for, and must not
    // change while the handle lives.
    bool host;
    void* handle = nullptr;
    // params may be null, which leaves the library's defaults. For code 24 it points to the alpha
    // flag, for 10-bit codes to the number of source bits. Create binds the surface and not its
    // current pixels: the tests refill src afterwards and expect the next copy to deliver the new
    // frame.
    Export(bool host_, uint32_t code, unsigned* params, uint32_t maxW, uint32_t maxH,
           orvaDeviceSurfaceBufferHandle_t src, orvaStatus_t expect = ORVA_OK)
        : host(host_) {
        const orvaStatus_t st =
            host ? orvaSDIExportToHostCreate(reinterpret_cast<orvaSDIExportToHostHandle_t*>(&handle), code, params,
                                             maxW, maxH, src)
                 : orvaSDIExportToDeviceCreate(reinterpret_cast<orvaSDIExportToDeviceHandle_t*>(&handle), code, params,
                                               maxW, maxH, src);
        EXPECT_EQ(st, expect);
    }
    ~Export() {
        if (!handle) return;
        if (host)
            EXPECT_EQ(orvaSDIExportToHostDestroy(static_cast<orvaSDIExportToHostHandle_t>(handle)), ORVA_OK);
        else
            EXPECT_EQ(orvaSDIExportToDeviceDestroy(static_cast<orvaSDIExportToDeviceHandle_t>(handle)), ORVA_OK);
    }
    // w and h are outputs. They receive the size of the frame now in the source, which can be
    // below the maximum, and dst needs room for that frame's layout.
    orvaStatus_t copy(void* dst, unsigned* w, unsigned* h) {
        return host ? orvaSDIExportToHostCopy(static_cast<orvaSDIExportToHostHandle_t>(handle), dst, w, h)
                    : orvaSDIExportToDeviceCopy(static_cast<orvaSDIExportToDeviceHandle_t>(handle), dst, w, h);
    }
    // The caller sets only the plane pointers; width, pitch and height are written back by the
    // call.
    orvaStatus_t copy3(orvaChannelDescriptor_t* y, orvaChannelDescriptor_t* u, orvaChannelDescriptor_t* v) {
        return host ? orvaSDIExportToHostCopy3(static_cast<orvaSDIExportToHostHandle_t>(handle), y, u, v)
                    : orvaSDIExportToDeviceCopy3(static_cast<orvaSDIExportToDeviceHandle_t>(handle), y, u, v);
    }
    // Points the existing handle at another surface, so no new export has to be created.
    orvaStatus_t changeSource(orvaDeviceSurfaceBufferHandle_t s) {
        return host ? orvaSDIExportToHostChangeSrcBuffer(static_cast<orvaSDIExportToHostHandle_t>(handle), s)
                    : orvaSDIExportToDeviceChangeSrcBuffer(static_cast<orvaSDIExportToDeviceHandle_t>(handle), s);
    }
};

// Compares the three planes in turn. One counter is shared between them and rises by one for each
// report, so at most five mismatches are printed for a frame.
void expectPlanes(uint32_t code, const ref::Planes& got, const ref::Planes& want, const char* what) {
    int bad = 0;
    // The ASSERT returns from this lambda only. A plane of the wrong size is reported without
    // indexing past its end, and the other planes are still compared.
    auto cmp = [&](const std::vector<int>& a, const std::vector<int>& b, const char* plane) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size() && bad < 5; ++i)
            if (a[i] != b[i]) {
                ADD_FAILURE() << what << " code " << code << " " << want.w << "x" << want.h << " " << plane << "[" << i
                              << "]: " << a[i] << " != " << b[i];
                ++bad;
            }
    };
    cmp(got.y, want.y, "Y");
    cmp(got.cb, want.cb, "Cb");
    cmp(got.cr, want.cr, "Cr");
}

// The source formats an export of the code reads.
std::vector<uint32_t> sourceFormats(uint32_t code) {
    // The 10-bit codes read both wide formats, 13 with 12-bit and 14 with 16-bit samples; the
    // 8-bit codes read format 5.
    return ref::tenBit(code) ? std::vector<uint32_t>{13, 14} : std::vector<uint32_t>{5};
}
// The largest sample of a format. It must stay in step with bitsOf: 8 bits give 255, 12 give 4095
// and 16 give 65535.
int maxValue(uint32_t format) { return format == 5 ? 255 : (format == 13 ? 4095 : 65535); }
uint32_t bitsOf(uint32_t format) { return format == 5 ? 8 : (format == 13 ? 12 : 16); }

}  // namespace

class ExportAllCodes : public SdiTest, public ::testing::WithParamInterface<uint32_t> {};

// Copy to host (packed frame) and to device (aligned pitches, nothing written
// past the frame) against the reference, at sizes below and at the maximum.
TEST_P(ExportAllCodes, OneBufferMatchesReference) {
    const uint32_t code = GetParam();
    const Size sizes[] = {{2, 2}, {6, 4}, {1922, 1080}};
    for (uint32_t fmt : sourceFormats(code)) {
        // Allocated once at the maximum size. Each fill below then places a frame of its own size
        // in it, and the export must follow that size.
        TestSurface src(1922, 1080, fmt);
        unsigned alpha = 1;
        for (bool host : {true, false}) {
            if (!host && code >= 12 && code <= 17) continue;
            // Only RGBA takes the alpha flag here; the others get null, so the default source bits
            // have to match bitsOf(fmt).
            Export ex(host, code, code == 24 ? &alpha : nullptr, 1922, 1080, src.handle());
            for (const Size& s : sizes) {
                const ref::RgbImage im = ref::randomRgb(s.w, s.h, maxValue(fmt), s.w + 5 * s.h + code);
                src.fill(im);
                const ref::Layout L = ref::exportLayout(code, host, s.w, s.h);
                const size_t guard = 64;
                // The layout's bytes plus 64 guard bytes, all 0xEE. The same arrangement is made
                // in device memory, so both sides go through the same checks.
                std::vector<uint8_t> out(L.total + guard, 0xEE);
                DeviceMem dev(L.total + guard, 0xEE);
                unsigned w = 0, h = 0;
                ASSERT_EQ(ex.copy(host ? out.data() : dev.ptr, &w, &h), ORVA_OK) << code << " " << s.w << "x" << s.h;
                EXPECT_EQ(w, s.w);
                EXPECT_EQ(h, s.h);
                // From here on, out holds the result for either side.
                if (!host) out = dev.read();
                for (size_t i = L.total; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "written past the frame: " << i;
                if (code == 24) {
                    for (uint32_t y = 0; y < s.h; ++y)
                        for (uint32_t x = 0; x < s.w; ++x) {
                            const uint8_t* p = &out[4 * (size_t(y) * s.w + x)];
                            for (int c = 0; c < 3; ++c) ASSERT_EQ(p[c], im.at(x, y, c));
                            // 0xFF because alpha is set to 1 above.
                            ASSERT_EQ(p[3], 0xFF);
                        }
                    continue;
                }
                // Reads the written frame back into planes, so the comparison is on sample values
                // and does not look at row padding.
                expectPlanes(code, ref::readFrame(code, L, s.w, s.h, out.data()),
                             ref::expectedExport(code, im, bitsOf(fmt)), host ? "host" : "device");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, ExportAllCodes, ::testing::Range(0u, 25u));

// Export anchors: white, black and red in BT.601 limited; white and black in
// full range; 10-bit white from 16-bit planes.
TEST_F(SdiTest, ExportAnchors) {
    // rgb is on the scale of the source format, so white is 255, 4095 or 65535. ycbcr holds the
    // plain sample values expected, before any shift into the word.
    struct Case {
        uint32_t code, format;
        int rgb[3];
        int ycbcr[3];
    } cases[] = {
        {19, 5, {255, 255, 255}, {235, 128, 128}},   {19, 5, {0, 0, 0}, {16, 128, 128}},
        {19, 5, {255, 0, 0}, {81, 90, 240}},         {18, 5, {255, 255, 255}, {255, 128, 128}},
        {18, 5, {0, 0, 0}, {0, 128, 128}},           {20, 5, {255, 255, 255}, {235, 128, 128}},
        {22, 14, {65535, 65535, 65535}, {940, 512, 512}}, {7, 14, {65535, 65535, 65535}, {940, 512, 512}},
        {10, 14, {65535, 65535, 65535}, {940, 512, 512}}, {22, 14, {0, 0, 0}, {64, 512, 512}},
        {21, 13, {4095, 4095, 4095}, {1023, 512, 512}},
    };
    for (const Case& c : cases) {
        TestSurface src(2, 2, c.format);
        // Supplies an image of the right shape; all 12 values are overwritten below, before fill
        // copies them to the surface.
        ref::RgbImage im = ref::randomRgb(2, 2, 0, 0);
        for (uint32_t p = 0; p < 4; ++p)
            for (int ch = 0; ch < 3; ++ch) im.px[3 * p + ch] = c.rgb[ch];
        src.fill(im);
        Export ex(true, c.code, nullptr, 2, 2, src.handle());
        const ref::Layout L = ref::exportLayout(c.code, true, 2, 2);
        std::vector<uint8_t> out(L.total);
        unsigned w, h;
        ASSERT_EQ(ex.copy(out.data(), &w, &h), ORVA_OK);
        const ref::Planes P = ref::readFrame(c.code, L, 2, 2, out.data());
        // The last luma sample is checked together with the first chroma sample, which exists
        // under every subsampling.
        EXPECT_EQ(P.Y(1, 1), c.ycbcr[0]) << c.code;
        EXPECT_EQ(P.Cb(0, 0), c.ycbcr[1]) << c.code;
        EXPECT_EQ(P.Cr(0, 0), c.ycbcr[2]) << c.code;
        // The stored words: bits 15..6 for P010 and 10-bit 4:4:4, bits 9..0
        // for the planar 10-bit 4:2:0 codes.
        if (c.code == 22 || c.code == 7) {
            // White is 940 << 6 = 0xEB00 and black 64 << 6 = 0x1000. Reading the raw word catches
            // a placement error that readFrame could hide by making the same one.
            EXPECT_EQ(ref::get16(&out[0]), uint32_t(c.ycbcr[0]) << 6);
        }
        if (c.code == 10) {
            // Here the word is the value itself, 0x03AC for 940.
            EXPECT_EQ(ref::get16(&out[0]), uint32_t(c.ycbcr[0]));
        }
    }
}

// Static source bits: 10 takes each 16-bit sample unshifted, the default for
// format 14 is 16 (a shift by 6).
TEST_F(SdiTest, ExportSourceBits) {
    TestSurface src(2, 2, 14);
    // Samples stop at 1023 so that they fit in 10 bits without a shift. The same 1023 becomes 1023
    // >> 2 = 255 when read as 12 bits and 1023 >> 6 = 15 as 16, so the three settings give clearly
    // different frames.
    ref::RgbImage im = ref::randomRgb(2, 2, 1023, 3);
    src.fill(im);
    for (unsigned bits : {10u, 12u, 16u}) {
        // For a 10-bit code the params pointer carries the source bits, and expectedExport is
        // given the same number.
        Export ex(true, 21, &bits, 2, 2, src.handle());
        const ref::Layout L = ref::exportLayout(21, true, 2, 2);
        std::vector<uint8_t> out(L.total);
        unsigned w, h;
        ASSERT_EQ(ex.copy(out.data(), &w, &h), ORVA_OK);
        expectPlanes(21, ref::readFrame(21, L, 2, 2, out.data()), ref::expectedExport(21, im, bits), "bits");
    }
}

// RGBA export: alpha flag 1 writes 0xFF, 0 and 2 write 0, also when a row
// ends inside a word group.
TEST_F(SdiTest, RgbaExportAlpha) {
    TestSurface src(5, 3, 5);
    const ref::RgbImage im = ref::randomRgb(5, 3, 255, 9);
    src.fill(im);
    for (unsigned flag : {0u, 1u, 2u})
        for (bool host : {true, false}) {
            Export ex(host, 24, &flag, 5, 3, src.handle());
            // 15 pixels of 4 bytes. The fill 0x33 is neither 0x00 nor 0xFF, so an alpha byte that
            // is never written fails for every flag.
            std::vector<uint8_t> out(4 * 15, 0x33);
            DeviceMem dev(out);
            unsigned w, h;
            ASSERT_EQ(ex.copy(host ? out.data() : dev.ptr, &w, &h), ORVA_OK);
            if (!host) out = dev.read();
            // Rows are packed, so p runs straight across them: p = 7 is column 2 of row 1.
            for (uint32_t p = 0; p < 15; ++p) {
                EXPECT_EQ(out[4 * p + 3], flag == 1 ? 0xFF : 0x00);
                for (int c = 0; c < 3; ++c) EXPECT_EQ(out[4 * p + c], im.at(p % 5, p / 5, c));
            }
        }
}

// 4:4:4 Copy3: descriptors filled with the frame size and the pitch of the
// rows written (host: the packed staging pitch; device: the source pitch),
// planes Y, Cb, Cr, at odd sizes too.
TEST_F(SdiTest, Export444ThreePlanes) {
    const Size sizes[] = {{5, 3}, {6, 4}, {130, 7}};
    for (uint32_t code : {18u, 19u, 20u, 21u, 22u, 23u})
        for (uint32_t fmt : sourceFormats(code))
            for (bool host : {true, false}) {
                // Created at the largest of the sizes, so the first two are frames below the
                // maximum.
                TestSurface src(130, 7, fmt);
                Export ex(host, code, nullptr, 130, 7, src.handle());
                for (const Size& s : sizes) {
                    const ref::RgbImage im = ref::randomRgb(s.w, s.h, maxValue(fmt), s.w + code);
                    src.fill(im);
                    const uint32_t b = ref::tenBit(code) ? 2 : 1;
                    // Evaluated after the fill, so for the device it is the pitch the source
                    // surface has for this frame.
                    const uint32_t pitch = host ? uint32_t(ref::r4(b * s.w)) : src.s.pitch;
                    const size_t planeBytes = size_t(pitch) * s.h;
                    std::vector<uint8_t> hp[3];
                    std::unique_ptr<DeviceMem> dp[3];
                    orvaChannelDescriptor_t d[3];
                    for (int k = 0; k < 3; ++k) {
                        hp[k].assign(planeBytes, 0);
                        dp[k] = std::make_unique<DeviceMem>(planeBytes);
                        // Only the pointer is valid on entry. The zeros must be replaced by the
                        // call, which the checks after it rely on.
                        d[k] = orvaChannelDescriptor_t{host ? hp[k].data() : dp[k]->ptr, 0, 0, 0};
                    }
                    ASSERT_EQ(ex.copy3(&d[0], &d[1], &d[2]), ORVA_OK);
                    for (int k = 0; k < 3; ++k) {
                        EXPECT_EQ(d[k].width, s.w);
                        EXPECT_EQ(d[k].height, s.h);
                        EXPECT_EQ(d[k].pitch, pitch);
                        if (!host) hp[k] = dp[k]->read();
                    }
                    // The three planes are joined into one buffer and described by a layout made
                    // by hand, so that readFrame can decode them like a one-buffer frame. In 4:4:4
                    // the chroma planes have the full w x h and the same pitch as luma.
                    ref::Layout L;
                    L.b = b, L.yPitch = L.cPitch = pitch, L.cw = s.w, L.ch = s.h;
                    std::vector<uint8_t> joined;
                    for (int k = 0; k < 3; ++k) joined.insert(joined.end(), hp[k].begin(), hp[k].end());
                    L.second = planeBytes, L.third = 2 * planeBytes, L.total = 3 * planeBytes;
                    expectPlanes(code, ref::readFrame(code, L, s.w, s.h, joined.data()),
                                 ref::expectedExport(code, im, bitsOf(fmt)), host ? "host copy3" : "device copy3");
                }
            }
}

// A frame below the maximum is written packed at its own size, and
// ChangeSrcBuffer takes a surface of equal maximum size and format.
TEST_F(SdiTest, ExportSmallerFrameAndNewSource) {
    // Both surfaces share the maximum 8x6 and format 5 but hold frames of different sizes, 4x2 and
    // 6x4, so the second pass also shows that the new frame size is picked up.
    TestSurface a(8, 6, 5), b(8, 6, 5);
    const ref::RgbImage ia = ref::randomRgb(4, 2, 255, 1), ib = ref::randomRgb(6, 4, 255, 2);
    a.fill(ia);
    b.fill(ib);
    Export ex(true, 1, nullptr, 8, 6, a.handle());
    // The first pass exports a and then switches the same handle to b for the second.
    for (int pass = 0; pass < 2; ++pass) {
        const ref::RgbImage& im = pass ? ib : ia;
        const ref::Layout L = ref::exportLayout(1, true, im.w, im.h);
        std::vector<uint8_t> out(L.total + 16, 0xEE);
        unsigned w, h;
        ASSERT_EQ(ex.copy(out.data(), &w, &h), ORVA_OK);
        // The first byte after the packed frame. A frame laid out for 8x6 instead of its own size
        // would reach it.
        EXPECT_EQ(out[L.total], 0xEE);
        expectPlanes(1, ref::readFrame(1, L, im.w, im.h, out.data()), ref::expectedExport(1, im, 8), "smaller");
        if (!pass) {
            ASSERT_EQ(ex.changeSource(b.handle()), ORVA_OK);
        }
    }
}
