// Printers of the public parameter records and enumerations.  Each prints
// nothing while no trace file is open; a null record prints its "NULL" line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orvanta/orva_convert_types.h"
#include "orvanta/orva_debayer_types.h"
#include "orvanta/orva_filters.h"
#include "orvanta/orva_jpeg_types.h"
#include "orvanta/orva_sdi_types.h"
#include "orvanta/orva_transfer_types.h"
#include "trace.h"

// The fields of a three-dimensional copy that traceMemcpy3DParms prints.
struct TraceMemcpy3DParms {
    struct {
        void* ptr;
        size_t pitch;
        size_t xsize;
        size_t ysize;
    } srcPtr;
    struct {
        size_t width;
        size_t height;
        size_t depth;
    } extent;
};

// ---------------------------------------------------------------- enumerations
void traceBinningMode(uint32_t mode);                     // label "\tBinning mode"
void traceBinningMode(const char* label, uint32_t mode);
void traceExportConvert(uint32_t convert);                // label "\tconvert"
void traceDebayerType(uint32_t type);                     // "debayer type"
void traceHistogramType(uint32_t type);                  // "histogram type"
void traceRawFormat(uint32_t format);                     // "RAW format"
void traceSDIFormat(uint32_t format);                     // "SDI format"
void traceImageFilterType(uint32_t type);                 // "filter type"
void traceImageFilterType(const char* label, uint32_t type);
void traceAffineType(uint32_t type);                      // "affine type"
void traceAffineType(const char* label, uint32_t type);
void traceResizeType(uint32_t type);                      // "resize type"
void traceResizeType(const char* label, uint32_t type);
void traceJpegFormat(uint32_t format);                    // "\tJPEG format"
void traceChannelType(uint32_t channel);                  // "\tSelected channel:"
// Text of an orvaColorSaturationOperationType_t value; "" for other values.
const char* operationTypeName(uint32_t operation);

// ---------------------------------------------------------------- records
void traceExportParameters(const orvaExportParameters_t* p);
void traceChannelDescriptor(const char* label, const orvaChannelDescriptor_t* p);
void traceBitDepthConverter(const orvaBitDepthConverter_t* p);
void traceSelectChannel(const orvaSelectChannel_t* p);
void traceRgbToGrayscale(const orvaRgbToGrayscale_t* p);
void traceJpegQuantState(const orvaJpegQuantState_t* p);
void traceJfifInfo(const orvaJfifInfo_t* p);
void traceJfifInfoAsync(const orvaJfifInfoAsync_t* p);
void traceGaussianFilter(const orvaGaussianFilter_t* p);
void traceColumnFilter(const orvaColumnFilter_t* p);
void traceHsvLut3D(const orvaHsvLut3D_t* p);
void traceRGBLut_3D(const orvaRGBLut_3D_t* p);
void traceMad(const orvaMad_t* p);
void traceMad(const orvaMad16_t* p);
void traceBayerBlackShift(const orvaBayerBlackShift_t* p);
void traceBaseColorCorrection(const orvaBaseColorCorrection_t* p);
void traceColorSaturation(const orvaColorSaturation_t* p);  // tables only in LUT-dump mode
void traceWhiteBalance(const orvaWhiteBalance_t* p);
void traceBinning(const orvaBinning_t* p);
void traceMemcpy3DParms(const TraceMemcpy3DParms* p);

// Any copy-parameter record with the same field names.
template <class P>
void traceMemcpy3DParmsOf(const P* p) {
    if (!p) return traceMemcpy3DParms(nullptr);
    TraceMemcpy3DParms t{{p->srcPtr.ptr, p->srcPtr.pitch, p->srcPtr.xsize, p->srcPtr.ysize},
                         {p->extent.width, p->extent.height, p->extent.depth}};
    traceMemcpy3DParms(&t);
}

// One-dimensional LUT records: the tables only in LUT-dump mode.
void traceLut(const orvaLut_8_t* p);
void traceLut(const orvaLut_8_C_t* p);
void traceLut(const orvaLut_8_16_t* p);
void traceLut(const orvaLut_8_16_C_t* p);
void traceLut(const orvaLut_10_t* p);
void traceLut(const orvaLut_12_8_t* p);
void traceLut(const orvaLut_12_8_C_t* p);
void traceLut(const orvaLut_12_t* p);
void traceLut(const orvaLut_12_C_t* p);
void traceLut(const orvaLut_16_t* p);
void traceLut(const orvaLut_16_C_t* p);
void traceLut(const orvaLut_16_fr_t* p);
void traceLut(const orvaLut_16_fr_C_t* p);
void traceLut(const orvaLut_16_8_t* p);
void traceLut(const orvaLut_16_8_C_t* p);
