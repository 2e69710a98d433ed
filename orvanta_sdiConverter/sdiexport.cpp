#include "sdiexport.h"

#include "copies.h"
#include "rgbtoycbcr.h"
#include "sdiformat.h"
#include "streamglobal.h"
#include "trace.h"

namespace {
}  // namespace

// ---------------------------------------------------------------- base

void SDIExportBase::init(bool hostDestination, uint32_t code, const uint32_t*, uint32_t maxWidth, uint32_t maxHeight,
                         orvaDeviceSurfaceBuffer* src) {
    checkMaxComponentSize(maxWidth, maxHeight, "sdiexportbase", 38, 42);
    // Exactly the layouts the kernels read: interleaved RGB8 for the 8-bit
    // codes, three 16-bit planes for the 10-bit codes.
    if (!sdiExportAcceptsSource(code, src->surfaceFmt)) {
        traceSurfaceFormat("Unsupported surface format", src->surfaceFmt);
        orvaRaise(ORVA_UNSUPPORTED_SURFACE, "sdiexportbase", 48);
    }
    hostDestination_ = hostDestination;
    code_ = code;
    source = src;
    checkParameters();
    allocate(libraryTraceHandle());
}

void SDIExportBase::copy3(orvaChannelDescriptor_t*, orvaChannelDescriptor_t*, orvaChannelDescriptor_t*) {
    orvaRaise(ORVA_INVALID_FORMAT, "sdiexportbase", 60);
}

void SDIExportBase::checkMaxSize(uint32_t maxWidth, uint32_t maxHeight, const orvaDeviceSurfaceBuffer* src,
                                 const char* file, uint32_t lineW, uint32_t lineH) const {
    if (maxWidth != src->maxWidth) {
        traceLine("Input maxWidth does not match surface maxWidth");
        orvaRaise(ORVA_INVALID_SIZE, file, lineW);
    }
    if (maxHeight != src->maxHeight) {
        traceLine("Input maxHeight does not match surface maxHeight");
        orvaRaise(ORVA_INVALID_SIZE, file, lineH);
    }
}

// ---------------------------------------------------------------- 4:4:4 and 4:2:0 common

void YCbCrExportBase::init(bool hostDestination, uint32_t code, const uint32_t* staticParameters, uint32_t maxWidth,
                           uint32_t maxHeight, orvaDeviceSurfaceBuffer* src) {
    sourceBits_ = surfaceBitsPerChannel(src->surfaceFmt);
    if (staticParameters) sourceBits_ = *staticParameters;
    SDIExportBase::init(hostDestination, code, staticParameters, maxWidth, maxHeight, src);
}

// The 10-bit kernels shift each sample right by (source bits - 10).
void YCbCrExportBase::checkParameters() {
    if (sdiIsTenBit(code_) && (sourceBits_ < 10 || sourceBits_ > surfaceBitsPerChannel(source->surfaceFmt)))
        orvaRaise(ORVA_INVALID_VALUE, "ycbcrexportbase", 30);
}

void YCbCrExportBase::planMemory() {
    if (hostDestination_) staging_->plan(memSpace);
}

void YCbCrExportBase::framePlanes(void* dst, uint8_t** planes) {
    const YCbCrDeviceBufferBase& s = *staging_;
    if (hostDestination_) {
        planes[0] = s.yPlane();
        planes[1] = s.secondPlane();
        planes[2] = s.planar() ? s.thirdPlane() : nullptr;
    } else {
        uint8_t* p = static_cast<uint8_t*>(dst);
        planes[0] = p;
        planes[1] = p + uint64_t(s.yPitch) * s.height;
        planes[2] = s.planar() ? planes[1] + uint64_t(s.cPitch) * s.cHeight : nullptr;
    }
}

void YCbCrExportBase::copyPlanesToHost(void* dst) {
    const YCbCrDeviceBufferBase& s = *staging_;
    const uint64_t b = s.bytesPerSample;
    uint8_t* p = static_cast<uint8_t*>(dst);
    const uint64_t yRow = b * s.width, cRow = b * s.cWidth;
    copy2DAsync(p, yRow, s.yPlane(), s.yPitch, yRow, s.height, gpurt::MemcpyDeviceToHost);
    p += yRow * s.height;
    copy2DAsync(p, cRow, s.secondPlane(), s.cPitch, cRow, s.cHeight, gpurt::MemcpyDeviceToHost);
    synchronizeGlobalStream();
    if (!s.planar()) return;
    p += cRow * s.cHeight;
    copy2DAsync(p, cRow, s.thirdPlane(), s.cPitch, cRow, s.cHeight, gpurt::MemcpyDeviceToHost);
    synchronizeGlobalStream();
}

namespace {
void checkEvenFrame(uint32_t width, uint32_t height, const char* file, uint32_t lineW, uint32_t lineH) {
    if (width % 2) {
        traceLine("Unsupported odd image width");
        orvaRaise(ORVA_INVALID_SIZE, file, lineW);
    }
    if (height % 2) {
        traceLine("Unsupported odd image height");
        orvaRaise(ORVA_INVALID_SIZE, file, lineH);
    }
}
}  // namespace

// ---------------------------------------------------------------- 4:4:4

void YCbCr444Export::init(bool hostDestination, uint32_t code, const uint32_t* staticParameters, uint32_t maxWidth,
                          uint32_t maxHeight, orvaDeviceSurfaceBuffer* src) {
    checkMaxSize(maxWidth, maxHeight, src, "ycbcr444export", 35, 39);
    staging_ = std::make_unique<YCbCr444DeviceBufferPlanar>(maxWidth, maxHeight,
                                                            surfaceBytesPerChannel(src->surfaceFmt));
    YCbCrExportBase::init(hostDestination, code, staticParameters, maxWidth, maxHeight, src);
}

void YCbCr444Export::launch(uint8_t** planes, uint32_t dstPitch) {
    const orvaDeviceSurfaceBuffer& s = *source;
    launchRgbToYCbCr444(code_, sourceBits_, s.data(), s.plane1(), s.plane2(), s.pitch, planes[0], planes[1],
                        planes[2], dstPitch, s.width, s.height);
}

void YCbCr444Export::copy(void* dst, uint32_t* width, uint32_t* height) {
    const uint32_t w = source->width, h = source->height;
    checkEvenFrame(w, h, "ycbcr444export", 69, 73);
    if (!dst || !width || !height) orvaRaise(ORVA_INVALID_VALUE, "ycbcr444export", 75);
    *width = w;
    *height = h;
    staging_->resize(w, h);
    uint8_t* planes[3];
    framePlanes(dst, planes);
    launch(planes, staging_->yPitch);
    if (hostDestination_) copyPlanesToHost(dst);
}

void YCbCr444Export::copy3(orvaChannelDescriptor_t* y, orvaChannelDescriptor_t* u, orvaChannelDescriptor_t* v) {
    if (!y || !u || !v) orvaRaise(ORVA_INVALID_VALUE, "ycbcr444export", 110);
    const uint32_t w = source->width, h = source->height;
    staging_->resize(w, h);
    // A host destination receives the staged planes, rows of the staging
    // pitch; a device destination is written with the source pitch.
    const uint32_t pitch = hostDestination_ ? staging_->yPitch : source->pitch;
    orvaChannelDescriptor_t* d[3] = {y, u, v};
    for (orvaChannelDescriptor_t* c : d) {
        c->width = w;
        c->height = h;
        c->pitch = pitch;
    }
    if (!y->data || !u->data || !v->data) orvaRaise(ORVA_INVALID_VALUE, "ycbcr444export", 120);
    uint8_t* planes[3];
    if (hostDestination_) {
        framePlanes(nullptr, planes);
    } else {
        for (unsigned k = 0; k < 3; ++k) planes[k] = static_cast<uint8_t*>(d[k]->data);
    }
    launch(planes, pitch);
    if (hostDestination_) {
        for (unsigned k = 0; k < 3; ++k) {
            copyAsync(static_cast<uint8_t*>(d[k]->data), planes[k], uint64_t(pitch) * h, gpurt::MemcpyDeviceToHost);
            synchronizeGlobalStream();
        }
    }
}

// ---------------------------------------------------------------- 4:2:0

void YCbCr420Export::init(bool hostDestination, uint32_t code, const uint32_t* staticParameters, uint32_t maxWidth,
                          uint32_t maxHeight, orvaDeviceSurfaceBuffer* src) {
    checkEvenFrame(maxWidth, maxHeight, "ycbcr420export", 36, 40);
    checkMaxSize(maxWidth, maxHeight, src, "ycbcr420export", 44, 48);
    const uint32_t bps = surfaceBytesPerChannel(src->surfaceFmt);
    if (sdiFormatDescriptor(code).planeLayout == SDI_SEMI_PLANAR)
        staging_ = std::make_unique<YCbCr420DeviceBufferMixed>(maxWidth, maxHeight, bps);
    else
        staging_ = std::make_unique<YCbCr420DeviceBufferPlanar>(maxWidth, maxHeight, bps);
    YCbCrExportBase::init(hostDestination, code, staticParameters, maxWidth, maxHeight, src);
}

void YCbCr420Export::copy(void* dst, uint32_t* width, uint32_t* height) {
    const uint32_t w = source->width, h = source->height;
    checkEvenFrame(w, h, "ycbcr420export", 81, 85);
    if (!dst || !width || !height) orvaRaise(ORVA_INVALID_VALUE, "ycbcr420export", 87);
    *width = w;
    *height = h;
    YCbCrDeviceBufferBase& st = *staging_;
    st.resize(w, h);
    uint8_t* planes[3];
    framePlanes(dst, planes);
    const orvaDeviceSurfaceBuffer& s = *source;
    if (surfaceBytesPerChannel(s.surfaceFmt) > 1)
        launchRgbToYCbCr420_16(code_, sourceBits_, s.data(), s.plane1(), s.plane2(), s.pitch, planes[0], st.yPitch,
                               planes[1], planes[2], st.cPitch, w, h);
    else
        launchRgbToYCbCr420(code_, s.data(), s.pitch, planes[0], st.yPitch, planes[1], planes[2], st.cPitch, w, h);
    if (hostDestination_) copyPlanesToHost(dst);
}

void YCbCr420Export::copy3(orvaChannelDescriptor_t*, orvaChannelDescriptor_t*, orvaChannelDescriptor_t*) {
    traceLine("Unsupported algorithm");
    orvaRaise(ORVA_UNAPPLICABLE_OPERATION, "ycbcr420export", 198);
}

// ---------------------------------------------------------------- packed

void PackedExportBase::planMemory() {
    if (hostDestination_) reserve(memSpace, staging_, stagingBytes_);
}

void PackedExportBase::copyFrame(void* dst, uint32_t* width, uint32_t* height, uint32_t bytesPerPixel) {
    if (!dst || !width || !height) orvaRaise(ORVA_INVALID_VALUE, "sdiexportbase", 70);
    const uint32_t w = source->width, h = source->height;
    *width = w;
    *height = h;
    const uint32_t pitch = bytesPerPixel * w;
    void* target = hostDestination_ ? static_cast<void*>(staging_.data()) : dst;
    launch(target, pitch, w, h);
    if (hostDestination_) {
        copyAsync(static_cast<uint8_t*>(dst), staging_.data(), uint64_t(pitch) * h, gpurt::MemcpyDeviceToHost);
        synchronizeGlobalStream();
    }
}

void YCbCr422Export::init(bool hostDestination, uint32_t code, const uint32_t* staticParameters, uint32_t maxWidth,
                          uint32_t maxHeight, orvaDeviceSurfaceBuffer* src) {
    if (!hostDestination) {
        traceLine("Unsupported algorithm");
        orvaRaise(ORVA_UNAPPLICABLE_OPERATION, "ycbcr422export", 32);
    }
    stagingBytes_ = uint64_t(maxWidth) * maxHeight * 2;
    checkMaxSize(maxWidth, maxHeight, src, "ycbcr422export", 37, 41);
    SDIExportBase::init(hostDestination, code, staticParameters, maxWidth, maxHeight, src);
}

void YCbCr422Export::copy(void* dst, uint32_t* width, uint32_t* height) {
    if (source->width % 2) {
        traceLine("Unsupported odd image width");
        orvaRaise(ORVA_INVALID_SIZE, "ycbcr422export", 68);
    }
    copyFrame(dst, width, height, 2);
}

void YCbCr422Export::launch(void* target, uint32_t targetPitch, uint32_t width, uint32_t height) {
    launchRgbToYCbCr422(code_, source->data(), source->pitch, target, targetPitch, width, height);
}

void RGBAExport::init(bool hostDestination, uint32_t code, const uint32_t* staticParameters, uint32_t maxWidth,
                      uint32_t maxHeight, orvaDeviceSurfaceBuffer* src) {
    stagingBytes_ = uint64_t(maxWidth) * maxHeight * 4;
    checkMaxSize(maxWidth, maxHeight, src, "rgbaexport", 36, 40);
    if (!staticParameters) {
        traceLine("Static Parameters have not to be NULL");
        orvaRaise(ORVA_INVALID_SIZE, "rgbaexport", 45);
    }
    alpha_ = *staticParameters;
    SDIExportBase::init(hostDestination, code, staticParameters, maxWidth, maxHeight, src);
}

void RGBAExport::copy(void* dst, uint32_t* width, uint32_t* height) { copyFrame(dst, width, height, 4); }

void RGBAExport::launch(void* target, uint32_t targetPitch, uint32_t width, uint32_t height) {
    launchRgbaExport(code_, alpha_, source->data(), source->pitch, target, targetPitch, width, height);
}

// ---------------------------------------------------------------- factory

std::unique_ptr<SDIExportBase> createSDIExport(bool hostDestination, uint32_t code, const uint32_t* staticParameters,
                                               uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer* src,
                                               const char* file, uint32_t line) {
    if (code > 24) orvaRaise(ORVA_INVALID_FORMAT, file, line);
    if (!src) orvaRaise(ORVA_INVALID_VALUE, file, line + 1);
    std::unique_ptr<SDIExportBase> c;
    if (code <= 11)
        c = std::make_unique<YCbCr420Export>(src);
    else if (code <= 17)
        c = std::make_unique<YCbCr422Export>(src);
    else if (code <= 23)
        c = std::make_unique<YCbCr444Export>(src);
    else
        c = std::make_unique<RGBAExport>(src);
    c->init(hostDestination, code, staticParameters, maxWidth, maxHeight, src);
    return c;
}
