// libFuzzer target: files (inputs that start with SOI) through the JFIF
// parser and the JPEG decoders of every destination format, and any other
// bytes as the entropy-coded data of a fixed record.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "jfif/jfif_parser.h"
#include "jpegtables.h"
#include "orvanta_sdk.h"

namespace {

// Decoders of every destination format, with and without the bytestream
// check, and one whose maxima are smaller than most inputs.
struct Decoders {
    struct Spec {
        orvaSurfaceFormat_t format;
        uint32_t maxWidth, maxHeight;
        bool check;
    };
    static constexpr Spec kSpecs[] = {
        {ORVA_I8, 128, 128, false},    {ORVA_I8, 128, 128, true},      {ORVA_RGB8, 128, 128, false},
        {ORVA_RGB8, 128, 128, true},   {ORVA_CrCbY8, 128, 128, true},  {ORVA_YCbCr8, 128, 128, true},
        {static_cast<orvaSurfaceFormat_t>(12), 128, 128, true},        {ORVA_RGB8, 64, 64, true},
    };
    orvaJpegDecoderHandle_t h[std::size(kSpecs)] = {};
    Decoders() {
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        for (size_t i = 0; i < std::size(kSpecs); ++i)
            if (orvaJpegDecoderCreate(&h[i], kSpecs[i].format, kSpecs[i].maxWidth, kSpecs[i].maxHeight,
                                      kSpecs[i].check, &dst) != ORVA_OK)
                __builtin_trap();
    }
};

bool allowed(orvaStatus_t s) {
    return s == ORVA_OK || s == ORVA_INVALID_VALUE || s == ORVA_UNAPPLICABLE_OPERATION || s == ORVA_INVALID_SIZE ||
           s == ORVA_INVALID_TABLE || s == ORVA_BITSTREAM_CORRUPT || s == ORVA_INVALID_FORMAT;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Decoders decoders;
    if (size < 2) return 0;
    orvaJfifInfo_t info;
    std::vector<uint8_t> bytes;
    if (data[0] == 0xFF && data[1] == 0xD8) {
        // A file (it starts with SOI): through the parser, every byte of it.
        // An exact copy, so that reads past the input are seen.
        bytes.assign(data, data + size);
        const orvaStatus_t ps = jfif::parseFile(bytes.data(), bytes.size(), &info);
        if (ps != ORVA_OK) {
            if (ps != ORVA_INVALID_FORMAT && ps != ORVA_UNSUPPORTED_FORMAT) __builtin_trap();
            return 0;
        }
    } else {
        // Byte 0 chooses the layout and restart interval; the other bytes
        // are the scan of a 64 x 64 image with the standard tables.
        bytes.assign(data + 1, data + size);
        std::memset(&info, 0, sizeof(info));
        info.jpegFmt = (data[0] >> 1) & 3;
        info.width = 64;
        info.height = 64;
        info.restartInterval = data[0] >> 3;  // 0 .. 31
        makeQuantTableFromQuality(info.quantTables[0], false, 75);
        makeQuantTableFromQuality(info.quantTables[1], true, 75);
        std::memcpy(info.huffmanTables, kJpegStandardHuffmanTables, sizeof(info.huffmanTables));
        if (info.jpegFmt != 0) {
            info.quantSelectors = info.dcSelectors = info.acSelectors = 0x00010100;
            info.componentOrder = 0x00020100;
        }
        info.h_Bytestream = bytes.data();
        info.bytestreamSize = static_cast<uint32_t>(bytes.size());
    }
    for (orvaJpegDecoderHandle_t h : decoders.h)
        if (!allowed(orvaJpegDecode(h, &info))) __builtin_trap();
    return 0;
}
