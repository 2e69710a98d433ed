// Exports of the surface converter and its factory.
#include <cstddef>
#include <initializer_list>
#include <memory>

#include "apienum.h"
#include "frame.h"
#include "orvaexception.h"
#include "orvanta_sdk.h"
#include "surfaceconverter.h"
#include "trace.h"

// Layouts of the public parameter records.
static_assert(sizeof(orvaSurfaceConverterType_t) == 4 && sizeof(orvaChannelType_t) == 4);
// Parameters arrive as untyped pointers and are cast to these records, so a changed size or offset
// would make init read the wrong bytes. These checks stop the build instead.
static_assert(sizeof(orvaBitDepthConverter_t) == 4 && offsetof(orvaBitDepthConverter_t, bitsPerChannel) == 0);
static_assert(sizeof(orvaSelectChannel_t) == 4 && offsetof(orvaSelectChannel_t, channel) == 0);
static_assert(sizeof(orvaRgbToGrayscale_t) == 12 && offsetof(orvaRgbToGrayscale_t, coefficientR) == 0 &&
              offsetof(orvaRgbToGrayscale_t, coefficientG) == 4 && offsetof(orvaRgbToGrayscale_t, coefficientB) == 8);

namespace {
// Linear search over raw format values; an empty list accepts nothing.
bool accepts(std::initializer_list<uint32_t> formats, uint32_t format) {
    for (uint32_t f : formats)
        if (f == format) return true;
    return false;
}
}  // namespace

// Checks run from type to source pointer to source format, and the first failure decides which
// error the caller gets. Only then is a converter built and initialised.
std::unique_ptr<ISurfaceConverter> createSurfaceConverterComponent(uint32_t type, const void* staticParameters,
                                                                     uint32_t maxWidth, uint32_t maxHeight,
                                                                     orvaDeviceSurfaceBuffer* src,
                                                                     orvaDeviceSurfaceBuffer*& dst) {
    // Has to come before the switch, whose default branch builds the Bayer converter for whatever
    // value is left.
    if (type > ORVA_CONVERTER_BAYER_TO_RGB) orvaRaise(ORVA_UNSUPPORTED_FORMAT, "frontend", 123);
    if (src == nullptr) orvaRaise(ORVA_INVALID_VALUE, "frontend", 61);
    const uint32_t f = src->surfaceFmt;
    std::unique_ptr<ISurfaceConverter> converter;
    switch (type) {
        case ORVA_CONVERTER_BIT_DEPTH:
            // Passing this list is not enough for a conversion: init also needs a kernel for the
            // source and destination pair, so an accepted 8-bit source is still refused when 8
            // bits are requested.
            if (!accepts({0, 1, 2, 3, 4, 5, 13, 14}, f)) orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontend", 65);
            converter = std::make_unique<orvaBitDepthConverter>();
            break;
        case ORVA_CONVERTER_SELECT_CHANNEL:
            if (!accepts({5, 13, 14}, f)) orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontend", 79);
            converter = std::make_unique<orvaSelectChannel>();
            break;
        case ORVA_CONVERTER_RGB_TO_GRAY:
            if (!accepts({5, 13, 14}, f)) orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontend", 93);
            converter = std::make_unique<orvaRgbToGray>();
            break;
        case ORVA_CONVERTER_GRAY_TO_RGB:
            if (!accepts({0, 2, 4}, f)) orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontend", 107);
            converter = std::make_unique<GrayToRgb>();
            break;
        default:
            // Bayer input is accepted only as 8-bit single-channel data; the pattern comes from
            // the static parameters, not from the surface format.
            if (f != ORVA_I8) orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontend", 119);
            converter = std::make_unique<BayerToRgb>();
            break;
    }
    // init fills dst through the reference. If it throws, the unique_ptr destroys the
    // half-initialised converter and the exception travels on to the caller.
    converter->init(type, staticParameters, maxWidth, maxHeight, src, dst);
    return converter;
}

ORVA_API orvaStatus_t orvaSurfaceConverterCreate(orvaSurfaceConverterHandle_t* handle,
                                                 orvaSurfaceConverterType_t surfaceConverterType,
                                                 void* staticSurfaceConverterParameters, uint32_t maxWidth,
                                                 uint32_t maxHeight, orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                                 orvaDeviceSurfaceBufferHandle_t* dstBuffer) {
    // Taken as a plain unsigned number, so a value outside the enumeration reaches the range check
    // in createSurfaceConverterComponent.
    const uint32_t type = apiEnumValue(surfaceConverterType);
    // The first lambda only traces the arguments, the second builds the component. Both capture
    // locals by reference, so they may run only while this call is active.
    return tracedCreate<ISurfaceConverter>(
        "SurfaceConverter. Create", handle, dstBuffer,
        [&] {
            // The cast affects the trace alone: a width of 2147483648 or more is handed over as a
            // negative number, while the factory receives the unsigned value.
            traceParamInt("max width", static_cast<int32_t>(maxWidth));
            traceParamInt("max height", static_cast<int32_t>(maxHeight));
            traceParamUInt("surface converter type", type);
            traceParamPointer("static surface converter parameters", staticSurfaceConverterParameters);
            traceDeviceSurfaceBuffer("source buffer", srcBuffer);
        },
        [&](orvaDeviceSurfaceBuffer*& dst) {
            return createSurfaceConverterComponent(type, staticSurfaceConverterParameters, maxWidth, maxHeight,
                                                   srcBuffer, dst);
        });
}

ORVA_API orvaStatus_t orvaSurfaceConverterChangeSrcBuffer(orvaSurfaceConverterHandle_t handle,
                                                          orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    // The converter keeps its type and static parameters; this call passes on nothing but the new
    // source.
    return tracedChangeSrcBuffer("SurfaceConverter. Change source buffer", handle, srcBuffer);
}

ORVA_API orvaStatus_t orvaSurfaceConverterTransform(orvaSurfaceConverterHandle_t handle,
                                                    void* surfaceConverterParameters, uint32_t width,
                                                    uint32_t height) {
    // The arguments are traced before the handle is resolved to a component, so the trace calls
    // come first even when the transform then throws.
    return tracedProcess("SurfaceConverter. Transform", [&] {
        traceParamPointer("handle", handle);
        traceParamPointer("surface converter parameters", surfaceConverterParameters);
        traceParamInt("width", static_cast<int32_t>(width));
        traceParamInt("height", static_cast<int32_t>(height));
        // Virtual call into the converter chosen at creation. The Bayer and bit depth converters
        // ignore the parameter pointer.
        componentOf<ISurfaceConverter>(handle)->transform(surfaceConverterParameters, width, height);
    });
}

ORVA_API orvaStatus_t orvaSurfaceConverterDestroy(orvaSurfaceConverterHandle_t handle) {
    // Takes two texts: the label of the call and the name of the component.
    return tracedDestroy("SurfaceConverter. Destroy", "SurfaceConverter", handle);
}

ORVA_API orvaStatus_t orvaSurfaceConverterGetAllocatedGpuMemorySize(orvaSurfaceConverterHandle_t handle,
                                                                    uint32_t* requestedGpuSizeInBytes) {
    // Passes no call label, unlike the other exports here; the size is returned through the
    // pointer and the status as the result.
    return componentGetAllocatedGpuMemorySize(handle, requestedGpuSizeInBytes);
}
