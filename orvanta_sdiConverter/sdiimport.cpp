/*
 * Brings a video frame into a component's RGB surface. createSDIImport picks a class by code and
 * runs its init, which sets up the destination and any staging before the one allocation. A later
 * copy checks the frame against the maximum, sets the destination size, uploads a host frame to
 * staging and launches the conversion kernel. The planar classes turn copy into a copy3 call, so
 * both entries share the same checks. No copy may come before init, which sets the code, the
 * source kind and the buffers.
 */
#include "sdiimport.h"

#include "copies.h"
#include "sdiformat.h"
#include "streamglobal.h"
#include "trace.h"
#include "ycbcrtorgb.h"

namespace {
constexpr uint32_t kContainerBits = 16;  // the words that carry 10-bit samples

// The offset is 64-bit so that plane offsets of large frames do not wrap.
const uint8_t* offsetBy(const void* p, uint64_t bytes) { return static_cast<const uint8_t*>(p) + bytes; }
}  // namespace

// ---------------------------------------------------------------- base

void SDIImportBase::init(bool hostSource, uint32_t code, uint32_t maxWidth, uint32_t maxHeight,
                         orvaDeviceSurfaceBuffer** outDst) {
    // Comes before any memory is reserved, because the planned sizes follow from these maxima.
    checkMaxComponentSize(maxWidth, maxHeight, "sdiimportbase", 51, 55);
    hostSource_ = hostSource;
    code_ = code;
    // The component keeps ownership; the caller gets a borrowed pointer that ends with the
    // component.
    destination_ = std::make_unique<orvaDeviceSurfaceBuffer>(maxWidth, maxHeight, sdiImportSurfaceFormat(code));
    *outDst = destination_.get();
    // Memory planning reads hostSource_ and destination_, so both must be set by now.
    allocate(libraryTraceHandle());
}

// The planar classes override this; packed 4:2:2 and RGBA do not, so copy3 on them ends in the
// format error.
void SDIImportBase::copy3(const orvaChannelDescriptor_t*, const orvaChannelDescriptor_t*,
                          const orvaChannelDescriptor_t*) {
    orvaRaise(ORVA_INVALID_FORMAT, "sdiimportbase", 61);
}

// A device-source component reserves no staging, as its kernels read the caller's memory in place.
void SDIImportBase::planMemory() {
    if (hostSource_) planStaging();
    destination_->placeIn(memSpace);
}

// The caller supplies file and lines so that the error names the derived class's location. A size
// equal to the maximum passes: with maxWidth 1920, 1920 is accepted and 1921 raises.
void SDIImportBase::checkFrameSize(uint32_t width, uint32_t height, const char* file, uint32_t lineW,
                                   uint32_t lineH) const {
    if (width > destination_->maxWidth) {
        traceLine("Surface width greater than MaxWidth");
        orvaRaise(ORVA_INVALID_SIZE, file, lineW);
    }
    if (height > destination_->maxHeight) {
        traceLine("Surface height greater than MaxHeight");
        orvaRaise(ORVA_INVALID_SIZE, file, lineH);
    }
}

void SDIImportBase::setDestinationSize(uint32_t width, uint32_t height) { destination_->setSize(width, height); }

// ---------------------------------------------------------------- planar 4:4:4 and 4:2:0

uint32_t YCbCrPlanarImport::bytesPerSample() const { return sdiIsTenBit(code_) ? 2u : 1u; }

// False for codes 3 to 8, whose Cb and Cr share one interleaved plane.
bool YCbCrPlanarImport::hasThirdPlane() const { return sdiFormatDescriptor(code_).planeLayout == SDI_PLANAR; }

void YCbCrPlanarImport::planStaging() { staging_->plan(memSpace); }

void YCbCr420Import::init(bool hostSource, uint32_t code, uint32_t maxWidth, uint32_t maxHeight,
                          orvaDeviceSurfaceBuffer** outDst) {
    // code_ is not set until the base init runs, so bytesPerSample() and hasThirdPlane() cannot be
    // used yet.
    const uint32_t bps = sdiIsTenBit(code) ? 2u : 1u;
    if (sdiFormatDescriptor(code).planeLayout == SDI_SEMI_PLANAR)
        staging_ = std::make_unique<YCbCr420DeviceBufferMixed>(maxWidth, maxHeight, bps);
    else
        staging_ = std::make_unique<YCbCr420DeviceBufferPlanar>(maxWidth, maxHeight, bps);
    // Must follow the creation of staging_, which planStaging dereferences during the allocation.
    SDIImportBase::init(hostSource, code, maxWidth, maxHeight, outDst);
}

void YCbCr444Import::init(bool hostSource, uint32_t code, uint32_t maxWidth, uint32_t maxHeight,
                          orvaDeviceSurfaceBuffer** outDst) {
    // Created ahead of the base init for the same reason as in the 4:2:0 class.
    staging_ = std::make_unique<YCbCr444DeviceBufferPlanar>(maxWidth, maxHeight, sdiIsTenBit(code) ? 2u : 1u);
    SDIImportBase::init(hostSource, code, maxWidth, maxHeight, outDst);
}

// One buffer holding the whole frame, cut into its plane descriptors.
void YCbCrPlanarImport::copy(const void* src, uint32_t width, uint32_t height) {
    if (!src) orvaRaise(ORVA_INVALID_VALUE, is420() ? "ycbcr420import" : "ycbcr444import", 100);
    const uint64_t b = bytesPerSample();
    const uint64_t w = width, h = height;
    orvaChannelDescriptor_t planes[3] = {};
    auto set = [](orvaChannelDescriptor_t& d, const void* p, uint64_t dw, uint64_t pitch, uint64_t dh) {
        d.data = const_cast<void*>(p);
        d.width = uint32_t(dw);
        d.pitch = uint32_t(pitch);
        d.height = uint32_t(dh);
    };
    if (!is420()) {
        // Host frames are tightly packed, while device rows are padded to the 4-byte multiple that
        // copy3 demands. An 8-bit row of 1918 samples has pitch 1918 on the host and 1920 on the
        // device.
        const uint64_t pitch = hostSource_ ? b * w : roundUp4(b * w);
        for (uint64_t k = 0; k < 3; ++k) set(planes[k], offsetBy(src, k * pitch * h), w, pitch, h);
    } else if (hasThirdPlane()) {
        const uint64_t yPitch = hostSource_ ? b * w : roundUp4(b * w);
        // Chroma rounds down for host frames and up for device frames. For 8-bit 5 x 5, the host
        // has 2 x 2 chroma planes at offsets 25 and 29; the device has Y pitch 8 and 3 x 3 chroma
        // planes of pitch 4 at offsets 40 and 52.
        const uint64_t cw = hostSource_ ? w / 2 : (w + 1) / 2;
        const uint64_t ch = hostSource_ ? h / 2 : (h + 1) / 2;
        const uint64_t cPitch = hostSource_ ? b * cw : roundUp4(b * cw);
        set(planes[0], src, w, yPitch, h);
        set(planes[1], offsetBy(src, yPitch * h), cw, cPitch, ch);
        set(planes[2], offsetBy(src, yPitch * h + cPitch * ch), cw, cPitch, ch);
    } else {
        const uint64_t yPitch = hostSource_ ? b * w : roundUp4(b * w);
        // The width counts single samples, not Cb/Cr pairs, so the device case rounds up to an
        // even number.
        const uint64_t cw = hostSource_ ? w : (w + 1) / 2 * 2;
        const uint64_t ch = hostSource_ ? h / 2 : (h + 1) / 2;
        const uint64_t cPitch = hostSource_ ? b * cw : roundUp4(b * cw);
        set(planes[0], src, w, yPitch, h);
        set(planes[1], offsetBy(src, yPitch * h), cw, cPitch, ch);
    }
    // For semi-planar codes the third descriptor stays zeroed, and copy3 does not read it.
    copy3(&planes[0], &planes[1], &planes[2]);
}

void YCbCrPlanarImport::copy3(const orvaChannelDescriptor_t* y, const orvaChannelDescriptor_t* u,
                              const orvaChannelDescriptor_t* v) {
    const bool c420 = is420();
    const bool third = hasThirdPlane();
    const char* file = c420 ? "ycbcr420import" : "ycbcr444import";
    // v may be null for semi-planar codes; later reads of it depend on this test.
    if (!y || !u || (third && !v)) orvaRaise(ORVA_INVALID_VALUE, file, 150);

    // The Y plane alone defines the frame size; the chroma planes are checked against it.
    const uint32_t width = y->width, height = y->height;
    if (c420)
        checkFrameSize(width, height, file, 162, 166);
    else
        checkFrameSize(width, height, file, 120, 124);

    // Chroma planes must describe exactly the chroma of this frame.
    uint64_t cw, ch;
    if (!c420) {
        cw = width;
        ch = height;
        if (u->width != width) orvaRaise(ORVA_INVALID_SIZE, file, 129);
        if (u->height != height) orvaRaise(ORVA_INVALID_SIZE, file, 133);
        // v is read without testing third, because the 4:4:4 codes 18 to 23 are all planar and a
        // null v was refused above.
        if (v->width != width) orvaRaise(ORVA_INVALID_SIZE, file, 138);
        if (v->height != height) orvaRaise(ORVA_INVALID_SIZE, file, 142);
    } else {
        const uint64_t w = width, h = height;
        if (hostSource_) {
            // Host frames carry floor(w/2) x floor(h/2) chroma blocks: at least one.
            if (w < 2 || h < 2) orvaRaise(ORVA_INVALID_SIZE, file, 168);
            cw = third ? w / 2 : w;
            ch = h / 2;
        } else {
            // These formulas must match the ones in copy, or frames cut up there would be refused
            // here. A 5-wide device frame needs 3 chroma samples per row, or 6 when interleaved.
            cw = third ? (w + 1) / 2 : (w + 1) / 2 * 2;
            ch = (h + 1) / 2;
        }
        if (u->width != cw || u->height != ch) orvaRaise(ORVA_INVALID_SIZE, file, 170);
        if (third && (v->width != cw || v->height != ch)) orvaRaise(ORVA_INVALID_SIZE, file, 172);
    }
    const uint64_t b = bytesPerSample();
    // Pitch is in bytes and width in samples: a 10-bit row of 1920 samples needs at least 3840.
    // The 64-bit b keeps the product from wrapping.
    if (y->pitch < b * width) orvaRaise(ORVA_INVALID_SIZE, file, 174);
    if (u->pitch < b * cw) orvaRaise(ORVA_INVALID_SIZE, file, 175);
    if (third && v->pitch < b * cw) orvaRaise(ORVA_INVALID_SIZE, file, 176);
    if (!y->data || !u->data || (third && !v->data)) orvaRaise(ORVA_INVALID_VALUE, file, 177);
    if (!hostSource_) {
        // The kernels read 32-bit words and one pitch for both chroma planes.
        if (y->pitch % 4 || u->pitch % 4) orvaRaise(ORVA_INVALID_VALUE, file, 179);
        // Equality also carries the multiple-of-4 rule over from u to v.
        if (third && v->pitch != u->pitch) orvaRaise(ORVA_INVALID_VALUE, file, 180);
    }

    // Placed after the checks so that a refused frame leaves the destination size as it was.
    setDestinationSize(width, height);

    const void *py, *p2, *p3 = nullptr;
    uint32_t yPitch, cPitch;
    if (hostSource_) {
        YCbCrDeviceBufferBase& s = *staging_;
        // Must come before the plane pointers are taken, since the second and third planes are
        // located from the current pitches and heights.
        s.resize(width, height);
        // Copies the sample bytes of each row without its padding, so the caller's pitch may
        // differ from the staging pitch.
        copy2DAsync(s.yPlane(), s.yPitch, y->data, y->pitch, b * width, height, gpurt::MemcpyHostToDevice);
        copy2DAsync(s.secondPlane(), s.cPitch, u->data, u->pitch, b * cw, ch, gpurt::MemcpyHostToDevice);
        if (third)
            copy2DAsync(s.thirdPlane(), s.cPitch, v->data, v->pitch, b * cw, ch, gpurt::MemcpyHostToDevice);
        py = s.yPlane();
        p2 = s.secondPlane();
        if (third) p3 = s.thirdPlane();
        yPitch = s.yPitch;
        cPitch = s.cPitch;
    } else {
        py = y->data;
        p2 = u->data;
        if (third) p3 = v->data;
        yPitch = y->pitch;
        cPitch = u->pitch;
    }

    orvaDeviceSurfaceBuffer& d = *destination_;
    // init chose the surface format from the code. Mind the argument order: the 8-bit 4:2:0
    // launcher takes the destination first, the other three take it after the source planes.
    if (d.surfaceFmt == ORVA_RGB8) {
        if (c420)
            launchYCbCr420ToRgb(code_, d.data(), d.pitch, py, yPitch, p2, p3, cPitch, width, height, uint32_t(cw),
                                uint32_t(ch));
        else
            launchYCbCr444ToRgb(code_, py, yPitch, p2, p3, cPitch, d.data(), d.pitch, width, height);
    } else {
        // The 10-bit codes write three separate 16-bit planes that share one pitch.
        if (c420)
            launchYCbCr420ToRgb16(code_, kContainerBits, py, yPitch, p2, p3, cPitch, d.data(), d.plane1(),
                                  d.plane2(), d.pitch, width, height, uint32_t(cw), uint32_t(ch));
        else
            launchYCbCr444ToRgb16(code_, kContainerBits, py, yPitch, p2, p3, cPitch, d.data(), d.plane1(),
                                  d.plane2(), d.pitch, width, height);
    }
}

// ---------------------------------------------------------------- packed 4:2:2

void YCbCr422Import::init(bool hostSource, uint32_t code, uint32_t maxWidth, uint32_t maxHeight,
                          orvaDeviceSurfaceBuffer** outDst) {
    // Refusing device sources here is what lets copy upload to staging without testing
    // hostSource_.
    if (!hostSource) {
        traceLine("Unsupported algorithm");
        orvaRaise(ORVA_UNAPPLICABLE_OPERATION, "ycbcr422import", 31);
    }
    // In packed 4:2:2 two neighbouring pixels share one Cb and Cr, so an odd width would split a
    // group.
    if (maxWidth % 2) {
        traceLine("Unsupported odd image width");
        orvaRaise(ORVA_INVALID_SIZE, "ycbcr422import", 35);
    }
    SDIImportBase::init(hostSource, code, maxWidth, maxHeight, outDst);
}

// Runs once the common part has limited the maximum size.
void YCbCr422Import::planStaging() {
    // Two bytes per pixel, rounded up to 8: a maximum width of 1918 gives 3836 bytes and a pitch
    // of 3840.
    stagingPitch_ = uint32_t(roundUp8(2 * uint64_t(destination_->maxWidth)));
    reserve(memSpace, staging_, uint64_t(destination_->maxHeight) * stagingPitch_);
}

void YCbCr422Import::copy(const void* src, uint32_t width, uint32_t height) {
    if (width % 2) {
        traceLine("Unsupported odd image width");
        orvaRaise(ORVA_INVALID_SIZE, "ycbcr422import", 63);
    }
    checkFrameSize(width, height, "ycbcr422import", 67, 71);
    if (!src) orvaRaise(ORVA_INVALID_VALUE, "ycbcr422import", 73);
    setDestinationSize(width, height);
    const uint64_t rowBytes = 2 * uint64_t(width);
    // Worked out from the current width, not taken from stagingPitch_. It cannot exceed that value
    // once the size check has passed, so the frame fits the block. Width 6 gives 12 bytes per row
    // and pitch 16.
    const uint32_t pitch = uint32_t(roundUp8(rowBytes));
    copy2DAsync(staging_.data(), pitch, src, rowBytes, rowBytes, height, gpurt::MemcpyHostToDevice);
    const orvaDeviceSurfaceBuffer& d = *destination_;
    launchYCbCr422ToRgb(code_, staging_.data(), pitch, d.data(), d.pitch, width, height);
}

// ---------------------------------------------------------------- packed RGBA

void RGBAImport::planStaging() {
    // Four bytes per pixel is already a whole number of 32-bit words, so no rounding is needed.
    stagingPitch_ = uint32_t(4 * uint64_t(destination_->maxWidth));
    reserve(memSpace, staging_, uint64_t(destination_->maxHeight) * stagingPitch_);
}

void RGBAImport::copy(const void* src, uint32_t width, uint32_t height) {
    checkFrameSize(width, height, "rgbaimport", 57, 61);
    if (!src) orvaRaise(ORVA_INVALID_VALUE, "rgbaimport", 63);
    setDestinationSize(width, height);
    // One pitch serves both the caller's frame and staging, so device frames must also be packed
    // without row padding: 400 bytes for 100 pixels.
    const uint32_t pitch = uint32_t(4 * uint64_t(width));
    const void* frame = src;
    if (hostSource_) {
        copy2DAsync(staging_.data(), pitch, src, pitch, pitch, height, gpurt::MemcpyHostToDevice);
        frame = staging_.data();
    }
    const orvaDeviceSurfaceBuffer& d = *destination_;
    launchRgbaImport(code_, frame, pitch, d.data(), d.pitch, width, height);
}

// ---------------------------------------------------------------- factory

std::unique_ptr<SDIImportBase> createSDIImport(bool hostSource, uint32_t code, uint32_t maxWidth,
                                               uint32_t maxHeight, orvaDeviceSurfaceBuffer** outDst,
                                               const char* file, uint32_t line) {
    std::unique_ptr<SDIImportBase> c;
    // The bounds are tested in rising order and must agree with the code ranges in
    // sdiFormatDescriptor.
    if (code <= 11)
        c = std::make_unique<YCbCr420Import>();
    else if (code <= 17)
        c = std::make_unique<YCbCr422Import>();
    else if (code <= 23)
        c = std::make_unique<YCbCr444Import>();
    else if (code == 24)
        c = std::make_unique<RGBAImport>();
    else
        orvaRaise(ORVA_INVALID_FORMAT, file, line);
    // c is still empty for a code above 24, so this line relies on orvaRaise not returning.
    c->init(hostSource, code, maxWidth, maxHeight, outDst);
    return c;
}
