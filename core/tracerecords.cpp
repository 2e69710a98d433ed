// Record and enumeration printers.
#include "tracerecords.h"

#include <string>

#include "apienum.h"
#include "tracefile.h"

namespace {

// Header of a record: false when nothing more is to be printed (no trace
// file, or the record's "NULL" line, which waits for the next flush).
bool recordHeader(const char* label, const void* record) {
    // True comes back only for an open trace file and a non-null record, so a printer may
    // dereference its pointer once this has passed. The header line is only appended here;
    // flushing is left to the printer.
    if (!traceIsOpen()) return false;
    if (!record) {
        traceAppendf("\t%s: NULL\n", label);
        return false;
    }
    traceAppendf("\t%s:\n", label);
    return true;
}

// Tables are printed only in LUT-dump mode; without it a non-null record
// prints nothing at all.
bool tableHeader(const char* label, const void* record) {
    if (!traceIsOpen()) return false;
    // A null record is let through even with LUT-dump off, because its one "NULL" line costs
    // little and recordHeader writes it. Only the long table of a real record is held back, and
    // its header line with it.
    if (record && !traceLutDump()) return false;
    return recordHeader(label, record);
}

// N is deduced from the array, so adding a text widens the accepted range by itself. A value past
// the end gives null instead of reading beyond the array: with three texts, 2 finds the last one
// and 3 gives null, which traceEnumLine prints as "code = 3". A negative enumerator cast to
// uint32_t becomes a huge value and takes the same path.
template <size_t N>
const char* textOf(const char* const (&texts)[N], uint32_t value) {
    return value < N ? texts[value] : nullptr;
}

// ------------------------------------------------------------------ LUTs

template <class R, class Entry, size_t N>
void dumpSingle(const char* label, const R* p, Entry (R::*table)[N]) {
    // The header check covers a closed trace, a null record and LUT-dump being off, so p is only
    // dereferenced below it.
    if (!tableHeader(label, p)) return;
    const Entry* lut = p->*table;
    std::string text;
    // Eight characters hold the longest line of a 16-bit entry: two tabs, five digits as in 65535,
    // and the newline. The reserve only saves reallocations; longer lines would still be stored
    // whole.
    text.reserve(N * 8);
    for (size_t i = 0; i < N; ++i) traceFormatInto(text, "\t\t%u\n", static_cast<unsigned>(lut[i]));
    traceAppendText(text);
    traceFlushImmediate();
}

// All three member pointers share Entry and N, so a record whose channel tables differ in type or
// length fails to compile. That is what lets one index walk the three tables together.
template <class R, class Entry, size_t N>
void dumpColor(const char* label, const R* p, Entry (R::*tr)[N], Entry (R::*tg)[N], Entry (R::*tb)[N]) {
    if (!tableHeader(label, p)) return;
    const Entry* r = p->*tr;
    const Entry* g = p->*tg;
    const Entry* b = p->*tb;
    std::string text;
    // A row of three five-digit entries takes 20 characters: two tabs, 15 digits, two spaces and
    // the newline. The extra 16 leave room for the 8-character column header.
    text.reserve(N * 20 + 16);
    traceFormatInto(text, "\t\tR\tG\tB\n");
    for (size_t i = 0; i < N; ++i)
        traceFormatInto(text, "\t\t%u %u %u\n", static_cast<unsigned>(r[i]), static_cast<unsigned>(g[i]),
                        static_cast<unsigned>(b[i]));
    traceAppendText(text);
    traceFlushImmediate();
}

}  // namespace

// The stringized type name becomes the printed label, so renaming a record type also changes the
// trace text. The record must have an array member named lut, whose length sets the number of
// lines.
#define ORVA_TRACE_LUT_SINGLE(R) \
    void traceLut(const R* p) { dumpSingle(#R, p, &R::lut); }
// The colour form expects three equally sized arrays named lutR, lutG and lutB.
#define ORVA_TRACE_LUT_COLOR(R) \
    void traceLut(const R* p) { dumpColor(#R, p, &R::lutR, &R::lutG, &R::lutB); }

// Each line defines one traceLut overload, and the argument's type picks the label and table
// length at the call. A new LUT record needs a line here as well as its declaration in the header.
ORVA_TRACE_LUT_SINGLE(orvaLut_8_t)
ORVA_TRACE_LUT_COLOR(orvaLut_8_C_t)
ORVA_TRACE_LUT_SINGLE(orvaLut_8_16_t)
ORVA_TRACE_LUT_COLOR(orvaLut_8_16_C_t)
ORVA_TRACE_LUT_SINGLE(orvaLut_10_t)
ORVA_TRACE_LUT_SINGLE(orvaLut_12_8_t)
ORVA_TRACE_LUT_COLOR(orvaLut_12_8_C_t)
ORVA_TRACE_LUT_SINGLE(orvaLut_12_t)
ORVA_TRACE_LUT_COLOR(orvaLut_12_C_t)
ORVA_TRACE_LUT_SINGLE(orvaLut_16_t)
ORVA_TRACE_LUT_COLOR(orvaLut_16_C_t)
ORVA_TRACE_LUT_SINGLE(orvaLut_16_fr_t)
ORVA_TRACE_LUT_COLOR(orvaLut_16_fr_C_t)
ORVA_TRACE_LUT_SINGLE(orvaLut_16_8_t)
ORVA_TRACE_LUT_COLOR(orvaLut_16_8_C_t)
#undef ORVA_TRACE_LUT_SINGLE
#undef ORVA_TRACE_LUT_COLOR

void traceColorSaturation(const orvaColorSaturation_t* p) {
    // Like the LUT printers, this one goes through tableHeader, so a non-null record leaves no
    // line at all unless LUT-dump is on.
    if (!tableHeader("orvaColorSaturation_t", p)) return;
    std::string text;
    text.reserve(1024 * 32);
    traceFormatInto(text, "\t\tH\tS\tL\n");
    // The first index of Lut selects the column (0 for H, 1 for S, 2 for L) and the second the
    // row, so each line gathers one entry from each of three separate tables.
    for (int i = 0; i < 1024; ++i)
        traceFormatInto(text, "\t\t%.3f\t%.3f\t%.3f\n", static_cast<double>(p->Lut[0][i]),
                        static_cast<double>(p->Lut[1][i]), static_cast<double>(p->Lut[2][i]));
    traceAppendText(text);
    traceFlushImmediate();
}

// ------------------------------------------------------------------ enumerations

const char* operationTypeName(uint32_t operation) {
    static const char* const texts[] = {"ORVA_OP_REPLACE", "ORVA_OP_ADD", "ORVA_OP_MULTIPLY"};
    const char* t = textOf(texts, operation);
    // The result is passed straight to a %s conversion by traceHsvLut3D, so an unknown operation
    // must give an empty string and not the null that textOf returns.
    return t ? t : "";
}

void traceBinningMode(const char* label, uint32_t mode) {
    static const char* const texts[] = {"none", "sum", "average"};
    traceEnumLine(label, mode, textOf(texts, mode));
}
// traceEnumLine puts one tab before the label, so the tab inside this label indents the line to
// the depth of a record's fields: mode 1 gives two tabs and then "Binning mode: sum".
void traceBinningMode(uint32_t mode) { traceBinningMode("\tBinning mode", mode); }

void traceExportConvert(uint32_t convert) {
    static const char* const texts[] = {"none", "BGR"};
    traceEnumLine("\tconvert", convert, textOf(texts, convert));
}

void traceDebayerType(uint32_t type) {
    static const char* const texts[] = {"DFPD", "HQLI", "MG"};
    traceEnumLine("debayer type", type, textOf(texts, type));
}

void traceHistogramType(uint32_t type) {
    static const char* const texts[] = {"ORVA_HISTOGRAM_COMMON", "ORVA_HISTOGRAM_BAYER", "ORVA_HISTOGRAM_BAYER_G1G2",
                                        "ORVA_HISTOGRAM_PARADE"};
    traceEnumLine("histogram type", type, textOf(texts, type));
}

void traceRawFormat(uint32_t format) {
    static const char* const texts[] = {"XIMEA 12", "POINT GRAY 12"};
    traceEnumLine("RAW format", format, textOf(texts, format));
}

void traceSDIFormat(uint32_t format) {
    // A text's position is its format code, so entries can't be reordered or dropped without
    // misnaming the ones after them. Code 4 gives "NV12 BT.601", 24 gives "RGBA (Alpha)", and 25
    // or more is printed as a number.
    static const char* const texts[] = {
        "YV12 BT.601 (full range)",
        "YV12 BT.601",
        "YV12 BT.709",
        "NV12 BT.601 (full range)",
        "NV12 BT.601",
        "NV12 BT.709",
        "P010 BT.601 (full range)",
        "P010 BT.601",
        "P010 BT.709",
        "YCbCr420 BT.601 (10 bit, full range)",
        "YCbCr420 BT.601 (10 bit)",
        "YCbCr420 BT.709 (10 bit)",
        "CbYCrY422 BT.601 (full range)",
        "CbYCrY422 BT.601",
        "CbYCrY422 BT.709",
        "CrYCbY422 BT.601 (full range)",
        "CrYCbY422 BT.601",
        "CrYCbY422 BT.709",
        "YCbCr444 BT.601 (full range)",
        "YCbCr444 BT.601",
        "YCbCr444 BT.709",
        "YCbCr444 BT.601 (10 bit, full range)",
        "YCbCr444 BT.601 (10 bit)",
        "YCbCr444 BT.709 (10 bit)",
        "RGBA (Alpha)",
    };
    traceEnumLine("SDI format", format, textOf(texts, format));
}

void traceImageFilterType(const char* label, uint32_t type) {
    // The null entries hold places so that later texts keep their codes: the three in the middle
    // are 25 to 27, which puts "HSV 3D LUT" at 28. A type that lands on one is printed as a
    // number, just like one past the end, so 26 gives "code = 26".
    static const char* const texts[] = {
        nullptr,
        "Gaussian Sharpen",
        "LUT 8->8",
        "LUT 8->8 color",
        "LUT 8->12",
        "LUT 8->12 color",
        "LUT 8->16",
        "LUT 8->16 color",
        "LUT 8->16 bayer",
        "LUT 10->16",
        "LUT 10->16 bayer",
        "LUT 12->8",
        "LUT 12->8 color",
        "LUT 12->12",
        "LUT 12->12 color",
        "LUT 12->16",
        "LUT 12->16 color",
        "LUT 12->16 bayer",
        "LUT 14->16",
        "LUT 14->16 bayer",
        "LUT 16->16",
        "LUT 16->16 color",
        "LUT 16->8",
        "LUT 16->8 color",
        "LUT 16->16 bayer",
        nullptr,
        nullptr,
        nullptr,
        "HSV 3D LUT",
        "RGB 3D LUT",
        "Tone Curve",
        "SAM",
        "SAM16",
        "base color correction",
        "white balance",
        "column filter",
        "color saturation HSL",
        "color saturation HSV",
        "Median filter",
        "Bayer black shift",
    };
    traceEnumLine(label, type, textOf(texts, type));
}
void traceImageFilterType(uint32_t type) { traceImageFilterType("filter type", type); }

void traceAffineType(const char* label, uint32_t type) {
    const char* text = nullptr;
    // The named values are separate bits and too sparse for a text table, hence the switch. Only
    // exact values match: a combination such as 3 (flip and flop together) has no text and is
    // printed as "code = 3".
    switch (type) {
        case 1: text = "flip"; break;
        case 2: text = "flop"; break;
        case 4: text = "rotation 180"; break;
        case 8: text = "rotation 90 left"; break;
        case 32: text = "rotation 90 right"; break;
        default: break;
    }
    traceEnumLine(label, type, text);
}
void traceAffineType(uint32_t type) { traceAffineType("affine type", type); }

void traceResizeType(const char* label, uint32_t type) {
    // One value has a name; any other, 0 included, is printed as its number.
    traceEnumLine(label, type, type == 1 ? "lanczos" : nullptr);
}
void traceResizeType(uint32_t type) { traceResizeType("resize type", type); }

void traceJpegFormat(uint32_t format) {
    static const char* const texts[] = {"grayscale", "444", "422", "420"};
    traceEnumLine("\tJPEG format", format, textOf(texts, format));
}

void traceChannelType(uint32_t channel) {
    static const char* const texts[] = {"R", "G", "B"};
    traceEnumLine("\tSelected channel:", channel, textOf(texts, channel));
}

// ------------------------------------------------------------------ records

void traceExportParameters(const orvaExportParameters_t* p) {
    if (!recordHeader("orvaExportParameters_t", p)) return;
    // The header goes out before the enumeration line, which does its own immediate flush in
    // traceEnumLine. No flush is therefore needed at the end.
    traceFlushImmediate();
    traceExportConvert(static_cast<uint32_t>(p->convert));
}

void traceChannelDescriptor(const char* label, const orvaChannelDescriptor_t* p) {
    if (!recordHeader(label, p)) return;
    // Only the address is printed; the image data behind it is not read.
    traceAppendf("\t\tdata: %p\n", p->data);
    traceAppendf("\t\twidth: %u\n", p->width);
    traceAppendf("\t\tpitch: %u\n", p->pitch);
    traceAppendf("\t\theight: %u\n", p->height);
    traceFlushImmediate();
}

void traceBitDepthConverter(const orvaBitDepthConverter_t* p) {
    if (!recordHeader("orvaBitDepthConverter_t", p)) return;
    traceAppendf("\t\tbits per channel: %u\n", p->bitsPerChannel);
    traceFlushImmediate();
}

void traceSelectChannel(const orvaSelectChannel_t* p) {
    if (!recordHeader("orvaSelectChannel_t", p)) return;
    // As in traceExportParameters, the header is flushed first and the channel line then flushes
    // itself.
    traceFlushImmediate();
    traceChannelType(static_cast<uint32_t>(p->channel));
}

void traceRgbToGrayscale(const orvaRgbToGrayscale_t* p) {
    if (!recordHeader("orvaRgbToGrayscale_t", p)) return;
    traceFlushImmediate();
    traceParamFloat("\tCoefficient R:", p->coefficientR);
    traceParamFloat("\tCoefficient G:", p->coefficientG);
    traceParamFloat("\tCoefficient B:", p->coefficientB);
}

void traceJpegQuantState(const orvaJpegQuantState_t* p) {
    if (!recordHeader("orvaJpegQuantState_t", p)) return;
    std::string text;
    for (int t = 0; t < 4; ++t) {
        traceFormatInto(text, "\t\ttable[%d]\n\t\t", t);
        // The 64 entries of a table share one line in the order they are stored. Each value brings
        // its own leading tab, so after the two tabs written with the table's title the first
        // value stands behind three.
        for (int i = 0; i < 64; ++i) traceFormatInto(text, "\t%u", static_cast<unsigned>(p->table[t][i]));
        traceFormatInto(text, "\n");
    }
    traceAppendText(text);
    traceFlushImmediate();
}

namespace {

// The two JFIF records share these field names but name their bytestream pointer differently, so
// the caller passes that pointer in separately.
template <class R>
void jfifLines(const char* label, const R* p, const void* bytestream) {
    if (!recordHeader(label, p)) return;
    traceFlushImmediate();
    traceJpegFormat(p->jpegFmt);
    traceAppendf("\t\tbytestream pointer: %p\n", bytestream);
    traceAppendf("\t\tbytestream size: %u\n", p->bytestreamSize);
    traceAppendf("\t\twidth: %u\n", p->width);
    traceAppendf("\t\theight: %u\n", p->height);
    traceAppendf("\t\trestart interval: %u\n", p->restartInterval);
    traceFlushImmediate();
}

}  // namespace

void traceJfifInfo(const orvaJfifInfo_t* p) {
    // The argument is evaluated before jfifLines can test p, so the null check has to be made here
    // too; without it a null record would be dereferenced instead of printing its "NULL" line.
    jfifLines("orvaJfifInfo_t", p, p ? static_cast<const void*>(p->h_Bytestream) : nullptr);
}

void traceJfifInfoAsync(const orvaJfifInfoAsync_t* p) {
    // The same early null check as in traceJfifInfo, for the pointer field of the asynchronous
    // record.
    jfifLines("orvaJfifInfoAsync_t", p, p ? static_cast<const void*>(p->d_Bytestream) : nullptr);
}

void traceGaussianFilter(const orvaGaussianFilter_t* p) {
    if (!recordHeader("orvaGaussianFilter_t", p)) return;
    traceAppendf("\t\tsigma: %.3f\n", p->sigma);
    traceFlushImmediate();
}

void traceColumnFilter(const orvaColumnFilter_t* p) {
    if (!recordHeader("orvaColumnFilter_t", p)) return;
    traceAppendf("\t\tcolumn offset: %d\n", p->columnOffset);
    traceFlushImmediate();
}

void traceHsvLut3D(const orvaHsvLut3D_t* p) {
    if (!recordHeader("orvaHsvLut3D_t", p)) return;
    traceAppendf("\t\tdimH: %d\n", p->dimH);
    // An operation outside the known three leaves the rest of this line blank, since
    // operationTypeName returns an empty string; unlike the enumeration lines, the numeric code is
    // not shown.
    traceAppendf("\t\toperationH: %s\n", operationTypeName(apiEnumValue(p->operationH)));
    traceAppendf("\t\tdimS: %d\n", p->dimS);
    traceAppendf("\t\toperationS: %s\n", operationTypeName(apiEnumValue(p->operationS)));
    traceAppendf("\t\tdimV nn: %d\n", p->dimV);
    traceAppendf("\t\toperationV: %s\n", operationTypeName(apiEnumValue(p->operationV)));
    traceFlushImmediate();
}

void traceRGBLut_3D(const orvaRGBLut_3D_t* p) {
    if (!recordHeader("orvaRGBLut_3D_t", p)) return;
    traceAppendf("\t\tsize1D: %d\n", p->size1D);
    traceFlushImmediate();
}

namespace {

// Serves both MAD records, which need only have the two matrix pointers under the same names. The
// addresses are printed, not the matrix contents, so the matrices may be null.
template <class R>
void madLines(const char* label, const R* p) {
    if (!recordHeader(label, p)) return;
    traceAppendf("\t\tblack shift matrix pointer: %p\n", static_cast<const void*>(p->blackShiftMatrix));
    traceAppendf("\t\tcorrection matrix pointer: %p\n", static_cast<const void*>(p->correctionMatrix));
    traceFlushImmediate();
}

}  // namespace

// The overloads exist to give each record type its own label; the lines below the label have the
// same form.
void traceMad(const orvaMad_t* p) { madLines("orvaMad_t", p); }
void traceMad(const orvaMad16_t* p) { madLines("orvaMad16_t", p); }

void traceBayerBlackShift(const orvaBayerBlackShift_t* p) {
    if (!recordHeader("orvaBayerBlackShift_t", p)) return;
    traceAppendf("\t\tblack shift coefficients: (%.3f, %.3f, %.3f)\n", static_cast<double>(p->blackShift[0]),
                 static_cast<double>(p->blackShift[1]), static_cast<double>(p->blackShift[2]));
    traceFlushImmediate();
    traceBayerPattern("bayer pattern", static_cast<uint32_t>(p->bayerPattern));
}

void traceBaseColorCorrection(const orvaBaseColorCorrection_t* p) {
    if (!recordHeader("orvaBaseColorCorrection_t", p)) return;
    traceAppendf("\t\twhite level: %d %d %d\n", p->whiteLevel[0], p->whiteLevel[1], p->whiteLevel[2]);
    traceAppendf("\t\tmatrix:");
    // The matrix is stored by rows of four, so row r covers elements 4r to 4r + 3; the last row, r
    // = 2, prints elements 8 to 11.
    for (int r = 0; r < 3; ++r)
        traceAppendf("\t\t\t%.3f %.3f %.3f %.3f\n", static_cast<double>(p->matrix[4 * r]),
                     static_cast<double>(p->matrix[4 * r + 1]), static_cast<double>(p->matrix[4 * r + 2]),
                     static_cast<double>(p->matrix[4 * r + 3]));
    traceFlushImmediate();
}

void traceWhiteBalance(const orvaWhiteBalance_t* p) {
    if (!recordHeader("orvaWhiteBalance_t", p)) return;
    traceAppendf("\t\tR: %.3f\n", static_cast<double>(p->R));
    traceAppendf("\t\tG1: %.3f\n", static_cast<double>(p->G1));
    traceAppendf("\t\tG2: %.3f\n", static_cast<double>(p->G2));
    traceAppendf("\t\tB: %.3f\n", static_cast<double>(p->B));
    traceFlushImmediate();
    traceBayerPattern("\tbayer pattern", static_cast<uint32_t>(p->bayerPattern));
}

void traceBinning(const orvaBinning_t* p) {
    if (!recordHeader("orvaBinning_t", p)) return;
    traceFlushImmediate();
    // The one-argument overload supplies the indented label, which lines the mode up with the
    // record's other fields.
    traceBinningMode(static_cast<uint32_t>(p->mode));
    traceParamInt("\tBinning factor X: ", p->factorX);
    traceParamInt("\tBinning factor Y: ", p->factorY);
}

void traceMemcpy3DParms(const TraceMemcpy3DParms* p) {
    // The label is fixed, so every record that arrives through traceMemcpy3DParmsOf is printed
    // under this name, whatever its own type. A null one reaches this check as null and gets its
    // "NULL" line.
    if (!recordHeader("cudaMemcpy3DParms", p)) return;
    traceAppendf("\t\tsource pointer: %zu x %zu @ %zu\n", p->srcPtr.xsize, p->srcPtr.ysize, p->srcPtr.pitch);
    traceAppendf("\t\tsize: %zu x %zu @ %zu\n", p->extent.width, p->extent.height, p->extent.depth);
    traceFlushImmediate();
}
