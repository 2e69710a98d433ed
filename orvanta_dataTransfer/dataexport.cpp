#include "dataexport.h"

#include <cstddef>

#include "component.h"
#include "copies.h"
#include "streamglobal.h"
#include "trace.h"
#include "tracerecords.h"
#include "transferkernels.h"

DataExport::DataExport(uint32_t* outFormat, orvaDeviceSurfaceBuffer* src, bool host)
    : MemoryAdapter(src->surfaceFmt, src->maxWidth, src->maxHeight, host) {
    const uint32_t format = src->surfaceFmt;
    if (format >= ORVA_BGRX8 && format <= ORVA_RGB32F) {
        traceSurfaceFormat("Unsupported surface format", format);
        orvaRaise(ORVA_UNSUPPORTED_SURFACE, "dataexport", 48);
    }
    // RGB8 gets a staging surface of its own format so that the B, G, R
    // order is produced while copying out, leaving the source untouched.
    uint32_t stagingFormat = 0;
    if (format == ORVA_RGB12_PLANAR) stagingFormat = ORVA_RGB12;
    if (format == ORVA_RGB16_PLANAR) stagingFormat = ORVA_RGB16;
    if (format == ORVA_RGB8) stagingFormat = ORVA_RGB8;
    if (stagingFormat) {
        second = new orvaDeviceSurfaceBuffer(src->maxWidth, src->maxHeight, stagingFormat);
        second->placeIn(memSpace);
    }
    *outFormat = second ? second->surfaceFmt : format;
    allocate();
    // Recorded last: a construction that fails must not free the source
    // with the adapter's surfaces.
    first = src;
}

void DataExport::attach(orvaDeviceSurfaceBuffer* next) {
    checkSourceChange(*first, *next, next->surfaceFmt, {"dataexport", 77, 81, 86});
    first = next;
}

// The public record's layout: one 32-bit conversion code at offset 0.
static_assert(sizeof(orvaExportConvert_t) == 4, "32-bit conversion code");
static_assert(sizeof(orvaExportParameters_t) == 4, "orvaExportParameters_t is 4 bytes");
static_assert(offsetof(orvaExportParameters_t, convert) == 0, "convert at offset 0");

namespace {

// A failure of the copy out is traced with its runtime error and call name
// before it leaves (the frame then traces the status once more).
[[noreturn]] void traceCopyFailure(const orvaException& e) {
    traceStatus(e.status());
    traceParamUInt("Cuda Error", e.cudaError());
    if (e.cudaFunction()) traceFormatText("\tFunc Name: %s\n", e.cudaFunction());
    traceFlushBlock();
    throw orvaException(e);
}

}  // namespace

void DataExport::copy(void* dst, uint32_t width, uint32_t pitch, uint32_t height,
                      const orvaExportParameters_t* params) {
    orvaDeviceSurfaceBuffer& src = *first;
    traceDeviceSurfaceBuffer("source buffer", &src);
    traceExportParameters(params);
    checkSizeMatches(width, src.width, height, src.height, ORVA_INVALID_SIZE, "dataexport", 105, 109);

    // The copy source: the staging surface after a merge or a swap, else the
    // attached surface itself.
    const orvaDeviceSurfaceBuffer* from = &src;
    const bool planar = surfaceIsPlanar(src.surfaceFmt);
    const bool bgr = src.surfaceFmt == ORVA_RGB8 && params && params->convert == ORVA_EXPORT_CONVERT_BGR;
    const size_t rowBytes = size_t(channels) * bytesPerChannel * width;
    // A destination pitch narrower than the rows is the copy's own failure,
    // reported as such before anything is converted.
    try {
        checkCopyPitch(pitch, rowBytes);
    } catch (const orvaException& e) {
        traceCopyFailure(e);
    }

    if (bgr) {
        second->setSize(width, height);
        launchColorChannelReplace(src.surfaceFmt, src.data(), src.pitch, second->data(), second->pitch, width,
                                  height);
        from = second;
    } else if (planar) {
        second->setSize(width, height);
        launchColorChannelMerge(second->surfaceFmt, second->data(), second->pitch, src.data(), src.plane1(),
                                src.plane2(), src.pitch, width, height);
        from = second;
    }

    try {
        copy2DAsync(dst, pitch, from->data(), from->pitch, rowBytes, height,
                    isHost ? gpurt::MemcpyDeviceToHost : gpurt::MemcpyDeviceToDevice);
        if (isHost) synchronizeGlobalStream();
    } catch (const orvaException& e) {
        traceCopyFailure(e);
    }
}
