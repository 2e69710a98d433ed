// Layouts of the public records and enumerations that the trace printers
// read: sizes and offsets as applications pass them.
#include <gtest/gtest.h>

#include <cstddef>

#include "orvanta_sdk.h"

// Pins the binary layout of the public records: sizes and chosen offsets at compile time, a sample
// of enumeration values at run time. A changed field order, type or padding stops the build, and
// the message names the type and the field. Sizes and offsets are needed together, since swapping
// two fields of equal width leaves the size as it was. The last test calls a function compiled as
// C, so that the C and C++ views of a record are compared too.
#define ORVA_AT(T, field, off) static_assert(offsetof(T, field) == (off), #T "." #field)
#define ORVA_SIZE(T, n) static_assert(sizeof(T) == (n), "sizeof " #T)

// Image filters.
ORVA_SIZE(orvaImageFilterType_t, 4);
ORVA_SIZE(orvaColorSaturationOperationType_t, 4);
ORVA_SIZE(orvaColorSaturationChannelType_t, 4);
ORVA_SIZE(orvaBinningMode_t, 4);
ORVA_SIZE(orvaGaussianFilter_t, 8);
ORVA_AT(orvaGaussianFilter_t, sigma, 0);
ORVA_SIZE(orvaColumnFilter_t, 4);
ORVA_AT(orvaColumnFilter_t, columnOffset, 0);
ORVA_SIZE(orvaLut_8_t, 256);
ORVA_SIZE(orvaLut_8_16_t, 512);
ORVA_SIZE(orvaLut_10_t, 2048);
ORVA_SIZE(orvaLut_12_8_t, 4096);
ORVA_SIZE(orvaLut_12_t, 8192);
ORVA_SIZE(orvaLut_16_t, 32768);
ORVA_SIZE(orvaLut_16_fr_t, 131072);
ORVA_SIZE(orvaLut_16_8_t, 16384);
// The three-table records are three single tables with no gap: 3 * 256 = 768, with lutG at 256 and
// lutB at 512.
ORVA_SIZE(orvaLut_8_C_t, 768);
ORVA_AT(orvaLut_8_C_t, lutG, 256);
ORVA_AT(orvaLut_8_C_t, lutB, 512);
ORVA_SIZE(orvaLut_8_16_C_t, 1536);
ORVA_AT(orvaLut_8_16_C_t, lutG, 512);
ORVA_AT(orvaLut_8_16_C_t, lutB, 1024);
ORVA_SIZE(orvaLut_12_8_C_t, 12288);
ORVA_AT(orvaLut_12_8_C_t, lutB, 8192);
ORVA_SIZE(orvaLut_12_C_t, 24576);
ORVA_AT(orvaLut_12_C_t, lutG, 8192);
ORVA_AT(orvaLut_12_C_t, lutB, 16384);
ORVA_SIZE(orvaLut_16_C_t, 98304);
ORVA_AT(orvaLut_16_C_t, lutB, 65536);
ORVA_SIZE(orvaLut_16_fr_C_t, 393216);
ORVA_AT(orvaLut_16_fr_C_t, lutG, 131072);
ORVA_SIZE(orvaLut_16_8_C_t, 49152);
ORVA_AT(orvaLut_16_8_C_t, lutB, 32768);
// The Bayer records add a four-byte pattern after the three tables: 3 * 512 = 1536, plus 4 gives
// 1540.
ORVA_SIZE(orvaLut_8_16_Bayer_t, 1540);
ORVA_AT(orvaLut_8_16_Bayer_t, lutG, 512);
ORVA_AT(orvaLut_8_16_Bayer_t, lutB, 1024);
ORVA_AT(orvaLut_8_16_Bayer_t, pattern, 1536);
ORVA_SIZE(orvaLut_10_Bayer_t, 6148);
ORVA_AT(orvaLut_10_Bayer_t, pattern, 6144);
ORVA_SIZE(orvaLut_12_Bayer_t, 24580);
ORVA_AT(orvaLut_12_Bayer_t, lutB, 16384);
ORVA_AT(orvaLut_12_Bayer_t, pattern, 24576);
ORVA_SIZE(orvaLut_16_Bayer_t, 98308);
ORVA_AT(orvaLut_16_Bayer_t, lutG, 32768);
ORVA_AT(orvaLut_16_Bayer_t, pattern, 98304);
// The same rule at the largest size: 3 * 131072 = 393216, where the pattern starts, plus 4.
ORVA_SIZE(orvaLut_16_fr_Bayer_t, 393220);
ORVA_AT(orvaLut_16_fr_Bayer_t, lutB, 262144);
ORVA_AT(orvaLut_16_fr_Bayer_t, pattern, 393216);
// Six four-byte fields fill the first 24 bytes, then three eight-byte members follow without
// padding: 24 + 3 * 8 = 48.
ORVA_SIZE(orvaHsvLut3D_t, 48);
ORVA_AT(orvaHsvLut3D_t, dimH, 0);
ORVA_AT(orvaHsvLut3D_t, dimS, 4);
ORVA_AT(orvaHsvLut3D_t, dimV, 8);
ORVA_AT(orvaHsvLut3D_t, operationH, 12);
ORVA_AT(orvaHsvLut3D_t, operationS, 16);
ORVA_AT(orvaHsvLut3D_t, operationV, 20);
ORVA_AT(orvaHsvLut3D_t, lutH, 24);
ORVA_AT(orvaHsvLut3D_t, lutS, 32);
ORVA_AT(orvaHsvLut3D_t, lutV, 40);
// Moving size1D to the front would still give 32 bytes because of alignment, so only the offsets
// below would catch it.
ORVA_SIZE(orvaRGBLut_3D_t, 32);
ORVA_AT(orvaRGBLut_3D_t, lutR, 0);
ORVA_AT(orvaRGBLut_3D_t, lutG, 8);
ORVA_AT(orvaRGBLut_3D_t, lutB, 16);
ORVA_AT(orvaRGBLut_3D_t, size1D, 24);
ORVA_SIZE(orvaMad_t, 16);
ORVA_AT(orvaMad_t, blackShiftMatrix, 0);
ORVA_AT(orvaMad_t, correctionMatrix, 8);
// The layout is the same as that of orvaMad_t, so the compiler can't reveal a mix-up of the two
// through size or offsets.
ORVA_SIZE(orvaMad16_t, 16);
ORVA_AT(orvaMad16_t, blackShiftMatrix, 0);
ORVA_AT(orvaMad16_t, correctionMatrix, 8);
ORVA_SIZE(orvaBayerBlackShift_t, 16);
ORVA_AT(orvaBayerBlackShift_t, blackShift, 0);
ORVA_AT(orvaBayerBlackShift_t, bayerPattern, 12);
// The matrix takes 48 bytes and the white level the remaining 12.
ORVA_SIZE(orvaBaseColorCorrection_t, 60);
ORVA_AT(orvaBaseColorCorrection_t, matrix, 0);
ORVA_AT(orvaBaseColorCorrection_t, whiteLevel, 48);
// After the 12288-byte table, operation and channel take 12 bytes each: 12288 + 12 + 12 = 12312.
// The C check at the end of these tests returns this size as well.
ORVA_SIZE(orvaColorSaturation_t, 12312);
ORVA_AT(orvaColorSaturation_t, Lut, 0);
ORVA_AT(orvaColorSaturation_t, operation, 12288);
ORVA_AT(orvaColorSaturation_t, channel, 12300);
// Four four-byte factors, then the pattern at 16, giving 20 bytes.
ORVA_SIZE(orvaWhiteBalance_t, 20);
ORVA_AT(orvaWhiteBalance_t, R, 0);
ORVA_AT(orvaWhiteBalance_t, G1, 4);
ORVA_AT(orvaWhiteBalance_t, G2, 8);
ORVA_AT(orvaWhiteBalance_t, B, 12);
ORVA_AT(orvaWhiteBalance_t, bayerPattern, 16);
ORVA_SIZE(orvaBinning_t, 12);
ORVA_AT(orvaBinning_t, mode, 0);
ORVA_AT(orvaBinning_t, factorX, 4);
ORVA_AT(orvaBinning_t, factorY, 8);

// Geometry and resizing.
ORVA_SIZE(orvaAffineType_t, 4);
ORVA_SIZE(orvaResizeType_t, 4);

// Data transfer, SDI, surface converter, raw unpacker, debayer.
ORVA_SIZE(orvaExportParameters_t, 4);
ORVA_AT(orvaExportParameters_t, convert, 0);
ORVA_SIZE(orvaSDIFormat_t, 4);
// The eight-byte data member sets the alignment, so the size is rounded up to 24 although height
// starts at 16.
ORVA_SIZE(orvaChannelDescriptor_t, 24);
ORVA_AT(orvaChannelDescriptor_t, data, 0);
ORVA_AT(orvaChannelDescriptor_t, width, 8);
ORVA_AT(orvaChannelDescriptor_t, pitch, 12);
ORVA_AT(orvaChannelDescriptor_t, height, 16);
ORVA_SIZE(orvaRawFormat_t, 4);
ORVA_SIZE(orvaChannelType_t, 4);
ORVA_SIZE(orvaBitDepthConverter_t, 4);
ORVA_SIZE(orvaSelectChannel_t, 4);
ORVA_SIZE(orvaRgbToGrayscale_t, 12);
ORVA_AT(orvaRgbToGrayscale_t, coefficientR, 0);
ORVA_AT(orvaRgbToGrayscale_t, coefficientG, 4);
ORVA_AT(orvaRgbToGrayscale_t, coefficientB, 8);
ORVA_SIZE(orvaDebayerType_t, 4);

// JPEG.
ORVA_SIZE(orvaJpegFormat_t, 4);
ORVA_SIZE(orvaJpegHuffmanTable_t, 272);
ORVA_SIZE(orvaJpegQuantState_t, 512);
// The parts fit end to end: the quantization state at 60 takes 512 bytes and ends at 572, and the
// Huffman area up to 1660 has room for four tables of 272 bytes.
ORVA_SIZE(orvaJfifInfo_t, 1688);
ORVA_AT(orvaJfifInfo_t, jpegMode, 0);
ORVA_AT(orvaJfifInfo_t, jpegFmt, 4);
ORVA_AT(orvaJfifInfo_t, h_Bytestream, 16);
ORVA_AT(orvaJfifInfo_t, bytestreamSize, 24);
ORVA_AT(orvaJfifInfo_t, height, 32);
ORVA_AT(orvaJfifInfo_t, width, 36);
ORVA_AT(orvaJfifInfo_t, bitsPerChannel, 40);
ORVA_AT(orvaJfifInfo_t, quantTables, 60);
ORVA_AT(orvaJfifInfo_t, huffmanTables, 572);
ORVA_AT(orvaJfifInfo_t, quantSelectors, 1660);
ORVA_AT(orvaJfifInfo_t, dcSelectors, 1664);
ORVA_AT(orvaJfifInfo_t, acSelectors, 1668);
ORVA_AT(orvaJfifInfo_t, componentOrder, 1672);
ORVA_AT(orvaJfifInfo_t, restartInterval, 1680);
// Not interchangeable with orvaJfifInfo_t. The bytestream pointer sits at 8 instead of 16, and the
// size field has four bytes before height starts instead of eight, so the later offsets differ
// too.
ORVA_SIZE(orvaJfifInfoAsync_t, 1672);
ORVA_AT(orvaJfifInfoAsync_t, jpegFmt, 4);
ORVA_AT(orvaJfifInfoAsync_t, d_Bytestream, 8);
ORVA_AT(orvaJfifInfoAsync_t, bytestreamSize, 16);
ORVA_AT(orvaJfifInfoAsync_t, height, 20);
ORVA_AT(orvaJfifInfoAsync_t, width, 24);
ORVA_AT(orvaJfifInfoAsync_t, bitsPerChannel, 28);
ORVA_AT(orvaJfifInfoAsync_t, quantTables, 44);
// Again 44 + 512 = 556, and 556 + 4 * 272 = 1644 for the selectors.
ORVA_AT(orvaJfifInfoAsync_t, huffmanTables, 556);
ORVA_AT(orvaJfifInfoAsync_t, quantSelectors, 1644);
ORVA_AT(orvaJfifInfoAsync_t, componentOrder, 1656);
ORVA_AT(orvaJfifInfoAsync_t, restartInterval, 1664);

// Applications pass these numbers in compiled form, so inserting an enumerator before one of them
// would change its meaning for existing callers.
TEST(RecordLayouts, EnumerationValues) {
    EXPECT_EQ(ORVA_GAUSSIAN_SHARPEN, 1);
    EXPECT_EQ(ORVA_LUT_16_16_BAYER, 24);
    EXPECT_EQ(ORVA_HSV_LUT_3D, 28);
    EXPECT_EQ(ORVA_BAYER_BLACK_SHIFT, 39);
    EXPECT_EQ(ORVA_BINNING, 42);
    EXPECT_EQ(ORVA_OP_MULTIPLY, 2);
    EXPECT_EQ(ORVA_BINNING_MODE_AVERAGE, 2);
    // The two rotation values are separate bits, 32 and 64.
    EXPECT_EQ(ORVA_AFFINE_ROTATION_90_RIGHT, 32);
    EXPECT_EQ(ORVA_AFFINE_ROTATION_90_RIGHT_FLOPPED, 64);
    EXPECT_EQ(ORVA_LANCZOS, 1);
}

// Declared with C linkage so that the name matches the definition compiled as C.
extern "C" int orvaHeadersCompileAsC(void);

TEST(RecordLayouts, HeadersCompileAsC) {
    // The C function sets the surface format to 0, so its sum is just the record size and the
    // binning mode. A mismatch means that the two languages see different sizes.
    EXPECT_EQ(orvaHeadersCompileAsC(), int(sizeof(orvaColorSaturation_t)) + ORVA_BINNING_MODE_SUM);
}
