// The denoise component: creation, memory plan, the whole-image and the
// Bayer-plane transforms, and the pipeline of one image.
#include "dispatcher.h"

#include <algorithm>

#include "colortransform.h"
#include "denoisetrace.h"
#include "dwt.h"
#include "threshold.h"
#include "trace.h"

namespace {

constexpr int32_t kMaxLevels = 11;  // rows of thresholdsPerLevel

// Formats with a colour stage: gray 8 to 16 bits, the 8-bit three-byte
// formats and the planar 12- and 16-bit RGB.
bool supportedFormat(uint32_t format) {
    switch (format) {
        case ORVA_I8: case ORVA_I10: case ORVA_I12: case ORVA_I14: case ORVA_I16:
        case ORVA_RGB8: case ORVA_BGR8: case ORVA_CrCbY8: case ORVA_YCbCr8:
        case ORVA_RGB12_PLANAR: case ORVA_RGB16_PLANAR:
            return true;
        default:
            return false;
    }
}

// The upper bound is the row count of thresholdsPerLevel. Zero is accepted: the level loops in
// dwt_lifting.h run one level for any count below 2.
void checkParameters(const denoise_parameters_t* parameters) {
    if (!parameters) orvaRaise(ORVA_INVALID_VALUE, "dispatcher", 160);
    if (parameters->levels < 0 || parameters->levels > kMaxLevels) orvaRaise(ORVA_INVALID_VALUE, "dispatcher", 162);
}

}  // namespace

// Only the longer side limits the count. For 100 x 60 and a request of 11 the limit is 200, so 11
// drops to 7 (2^7 = 128, 2^8 = 256), and seven rounded-up halvings take 100 down to 1. A 1 x 1
// image gives 0. The test against 63 comes before the shift, which is undefined for counts of 64
// and more.
int32_t reducedLevels(int32_t levels, uint32_t width, uint32_t height) {
    const uint64_t limit = 2 * uint64_t(std::max(width, height));
    int32_t l = levels;
    while (l > 0 && (l >= 63 || (uint64_t(1) << l) >= limit)) --l;
    return l;
}

// Planes two to four start on a multiple of 8 rows; the last plane has no padding after it. A 101
// x 21 mosaic gives planes 51 wide with 11, 11, 10 and 10 rows, paddings 5 and 6, row offsets 0,
// 16, 32 and 48, and a stack height of 58.
BayerStack bayerStack(uint32_t width, uint32_t height) {
    BayerStack s;
    s.planeWidth = static_cast<uint32_t>((uint64_t(width) + (width & 1)) / 2);  // no wrap at the largest widths
    s.evenRows = height / 2 + (height & 1);
    s.oddRows = height / 2;
    // The outer % 8 turns a padding of 8 into 0 when the row count is already a multiple of 8.
    s.evenPadding = (8 - s.evenRows % 8) % 8;
    s.oddPadding = (8 - s.oddRows % 8) % 8;
    const uint64_t e = uint64_t(s.evenRows) + s.evenPadding;
    s.stackHeight = 2 * e + uint64_t(s.oddRows) + s.oddPadding + s.oddRows;
    s.rowOffset[0] = 0;
    s.rowOffset[1] = e;
    s.rowOffset[2] = 2 * e;
    s.rowOffset[3] = 2 * e + s.oddRows + s.oddPadding;
    return s;
}

// Must match the carving in createDispatcher: one or three planes, then coefficients and
// sparePlane of p floats each, then p / 4 for quarterPlane.
uint64_t Dispatcher::workAreaFloats(uint32_t maxWidth, uint32_t maxHeight, uint32_t channels) {
    const uint64_t p = uint64_t(maxWidth) * maxHeight;
    return (channels == 1 ? 3 : 5) * p + p / 4;
}

// Sizes the work area from the maximum dimensions, so smaller images fit the same plan. It
// dereferences dstBuffer, which createDispatcher therefore sets before it calls allocate.
void Dispatcher::planMemory() {
    dstBuffer->placeIn(memSpace);
    reserve(memSpace, workArea, workAreaFloats(source->maxWidth, source->maxHeight, surfaceChannels(source->surfaceFmt)));
}

Dispatcher::~Dispatcher() = default;

std::unique_ptr<Dispatcher> createDispatcher(const denoise_static_parameters_t* staticParameters, uint32_t maxWidth,
                                             uint32_t maxHeight, orvaDeviceSurfaceBuffer* source,
                                             orvaDeviceSurfaceBuffer*& dst) {
    if (!source || !staticParameters) orvaRaise(ORVA_INVALID_VALUE, "dispatcher", 36);
    if (maxWidth != source->maxWidth || maxHeight != source->maxHeight) orvaRaise(ORVA_INVALID_VALUE, "dispatcher", 42);
    if (!supportedFormat(source->surfaceFmt)) {
        traceSurfaceFormat("Unsupported surface format", source->surfaceFmt);
        orvaRaise(ORVA_UNSUPPORTED_SURFACE, "dispatcher", 46);
    }
    if (staticParameters->wavelet != ORVA_WAVELET_CDF97 && staticParameters->wavelet != ORVA_WAVELET_CDF53)
        orvaRaise(ORVA_INVALID_VALUE, "dispatcher", 50);
    if (maxWidth == 0 || maxHeight == 0) orvaRaise(ORVA_INVALID_SIZE, "dispatcher", 52);

    std::unique_ptr<Dispatcher> d(new Dispatcher(source));
    d->dstBuffer.reset(new orvaDeviceSurfaceBuffer(maxWidth, maxHeight, source->surfaceFmt));
    d->allocate(libraryTraceHandle());
    d->staticParameters = *staticParameters;
    traceDenoiseStaticParameters(staticParameters);

    // With three channels the planes sit at 0, p and 2p, coefficients at 3p, sparePlane at 4p and
    // quarterPlane at 5p. With one channel the last three move to p, 2p and 3p, and planes 1 and 2
    // stay null, which denoisePlanes relies on to skip them.
    float* area = d->workArea.data();
    const uint64_t p = uint64_t(maxWidth) * maxHeight;
    d->planes[0] = area;
    if (surfaceChannels(source->surfaceFmt) > 1) {
        d->planes[1] = area + p;
        d->planes[2] = area + 2 * p;
        area += 2 * p;
    }
    d->coefficients = area + p;
    d->sparePlane = area + 2 * p;
    d->quarterPlane = area + 3 * p;
    // Set last, so a raise on the way leaves the caller's pointer as it was; the record dies with
    // the component.
    dst = d->dstBuffer.get();
    return d;
}

void Dispatcher::transform(const denoise_parameters_t* parameters, uint32_t width, uint32_t height) {
    checkParameters(parameters);
    if (width != source->width || height != source->height || width == 0 || height == 0)
        orvaRaise(ORVA_INVALID_SIZE, "dispatcher", 168);
    dstBuffer->setSize(width, height);
    traceDenoiseParameters(parameters);
    traceDeviceSurfaceBuffer("source buffer", source);
    const uint8_t* const src[3] = {source->data(), source->plane1(), source->plane2()};
    uint8_t* const dst[3] = {dstBuffer->data(), dstBuffer->plane1(), dstBuffer->plane2()};
    denoisePlanes(*parameters, src, dst, width, height);
}

void Dispatcher::transformBayerPlanes(const denoise_parameters_t* parameters, uint32_t width, uint32_t height) {
    const uint32_t format = source->surfaceFmt;
    if (format != ORVA_I8 && format != ORVA_I12 && format != ORVA_I16) {
        traceSurfaceFormat("Unsupported surface format", format);
        orvaRaise(ORVA_UNSUPPORTED_SURFACE, "dispatcher", 197);
    }
    checkParameters(parameters);
    // Planes of no column or no row: nothing to transform.
    if (width == 0 || height < 2) orvaRaise(ORVA_INVALID_SIZE, "dispatcher", 201);
    traceDeviceSurfaceBuffer("source buffer", source);
    traceDenoiseParameters(parameters);
    const BayerStack st = bayerStack(width, height);
    // Compares the surface's capacity with the stacked layout, since width and height describe the
    // mosaic here and not the surface.
    if (source->maxWidth < st.planeWidth) {
        traceLine("Input width does not match surface width");
        orvaRaise(ORVA_INVALID_VALUE, "dispatcher", 213);
    }
    if (source->maxHeight < st.stackHeight) {
        traceLine("Input height does not match surface height");
        orvaRaise(ORVA_INVALID_VALUE, "dispatcher", 218);
    }
    dstBuffer->setSize(st.planeWidth, static_cast<uint32_t>(st.stackHeight));
    // The stride follows from the plane width, so the source rows must lie at this pitch.
    const uint64_t rowBytes = surfacePitch64(format, st.planeWidth);
    const uint32_t rows[4] = {st.evenRows, st.evenRows, st.oddRows, st.oddRows};
    uint8_t* const srcBase = source->data();
    uint8_t* const dstBase = dstBuffer->data();
    // Each plane is denoised as an image of its own, in turn through the same work area, with the
    // thresholds and gain of channel 0.
    for (int i = 0; i < 4; ++i) {
        const uint64_t offset = rowBytes * st.rowOffset[i];
        const uint8_t* const src[3] = {srcBase + offset, nullptr, nullptr};
        uint8_t* const dst[3] = {dstBase + offset, nullptr, nullptr};
        denoisePlanes(*parameters, src, dst, st.planeWidth, rows[i]);
    }
}

void Dispatcher::denoisePlanes(const denoise_parameters_t& prm, const uint8_t* const src[3], uint8_t* const dst[3],
                               uint32_t width, uint32_t height) {
    // The 9/7 launchers read these scales when called, so they are set before the first launch;
    // the 5/3 launchers pass a fixed 1.0.
    setDwtScales(1.0f, 1.0f);
    const int32_t levels = reducedLevels(prm.levels, width, height);
    const uint32_t format = source->surfaceFmt;
    const uint32_t channels = surfaceChannels(format);
    const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);

    if (channels == 3)
        launchForwardColorTransform(format, planes, src[0], src[1], src[2], w, h);
    else if (channels == 1)
        launchForwardLevelShift(format, planes[0], src[0], w, h);

    const int32_t wavelet = staticParameters.wavelet;
    // One coefficient buffer serves all planes, so a plane must go through forward transform,
    // shrinking and inverse before the next one starts. The forward transform also uses the plane
    // as scratch, and the inverse refills it.
    for (int k = 0; k < 3; ++k) {
        if (!planes[k]) continue;
        if (wavelet == ORVA_WAVELET_CDF97)
            launchForwardDwtCdf97(planes[k], coefficients, w, h, levels);
        else if (wavelet == ORVA_WAVELET_CDF53)
            launchForwardDwtCdf53(planes[k], coefficients, w, h, levels);
        else
            break;
        // The per-level pointer is the top of column k; the value of the next row lies one whole
        // table row further on, not at the next float.
        shrinkChannel(coefficients, w, h, quarterPlane, staticParameters.thresholdFunction, levels, prm.threshold[k],
                      &prm.thresholdsPerLevel[0][k], prm.gain[k]);
        if (wavelet == ORVA_WAVELET_CDF97)
            launchInverseDwtCdf97(coefficients, planes[k], w, h, levels);
        else
            launchInverseDwtCdf53(coefficients, planes[k], w, h, levels);
    }

    if (channels == 3)
        launchInverseColorTransform(format, dst[0], dst[1], dst[2], planes, w, h);
    else if (channels == 1)
        launchInverseLevelShift(format, dst[0], planes[0], w, h);
}
