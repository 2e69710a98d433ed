// Shared pieces of the JPEG decoder tests: libjpeg encodes with chosen
// sampling, restart interval, tables and quantisation; libjpeg reference
// decodes with box upsampling and the accurate integer DCT; decodes through
// the exported calls with the result read back to the host.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "jfif/jfif_parser.h"
#include "jpeg/test_jpeg_encoder_fixture.h"
#include "core/frame.h"
#include "jpegdecoder.h"
#include "jpegtables.h"

namespace jpegdec {

using jpegtest::Image;
using jpegtest::makeImage;

// One encode case. The defaults give a 64 x 64 colour image with 4:2:0 sampling, quality 90, the
// default Huffman tables and no restart markers, so a test sets only the fields it varies.
struct EncodeParams {
    uint32_t jpegFmt = ORVA_JPEG_420;
    uint32_t w = 64, h = 64;
    uint32_t restart = 0;  // MCUs; 0: no restart markers
    bool optimize = false;  // image-specific Huffman tables
    // Ignored when customQuant is set: libjpegEncode then installs its own tables in place of the
    // quality-scaled ones.
    int quality = 90;
    bool customQuant = false;  // a table of its own for each component class
    uint32_t seed = 1;
};

// The RGB (or gray) test pixels of a case.
inline std::vector<uint8_t> testPixels(const EncodeParams& p) {
    const Image im = makeImage(p.jpegFmt == ORVA_JPEG_GRAYSCALE ? ORVA_I8 : ORVA_RGB8, p.w, p.h, p.seed);
    std::vector<uint8_t> px(im.data.size());
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(im.data[i]);
    return px;
}

inline std::vector<uint8_t> libjpegEncode(const std::vector<uint8_t>& px, const EncodeParams& p) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buf, &size);
    const bool gray = p.jpegFmt == ORVA_JPEG_GRAYSCALE;
    cinfo.image_width = p.w;
    cinfo.image_height = p.h;
    cinfo.input_components = gray ? 1 : 3;
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the input fields are filled in before it. It also
    // resets tables, sampling, restart interval and DCT method, so each of those choices has to
    // come after it.
    jpeg_set_defaults(&cinfo);
    if (p.customQuant) {
        unsigned int luma[64], chroma[64];
        for (int i = 0; i < 64; ++i) {
            // Entries stay small and uneven: luma starts at 2 and cannot pass 2 + 22 + 15 = 39,
            // chroma starts at 3 and cannot pass 3 + 30 + 21 = 54. They fit 8-bit baseline tables,
            // and the scale of 100 below uses them unchanged.
            luma[i] = 2 + (i * 7) % 23 + i / 4;
            chroma[i] = 3 + (i * 5) % 31 + i / 3;
        }
        jpeg_add_quant_table(&cinfo, 0, luma, 100, TRUE);
        jpeg_add_quant_table(&cinfo, 1, chroma, 100, TRUE);
    } else {
        jpeg_set_quality(&cinfo, p.quality, TRUE);
    }
    if (!gray) {
        // Luma factors are 1 x 1 for 4:4:4, 2 x 1 for 4:2:2 and 2 x 2 for 4:2:0, with chroma at 1
        // x 1. All are written out because the libjpeg default for YCbCr is 2 x 2 luma.
        const int hs = p.jpegFmt == ORVA_JPEG_444 ? 1 : 2;
        const int vs = p.jpegFmt == ORVA_JPEG_420 ? 2 : 1;
        cinfo.comp_info[0].h_samp_factor = hs;
        cinfo.comp_info[0].v_samp_factor = vs;
        for (int c = 1; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.optimize_coding = p.optimize ? TRUE : FALSE;
    cinfo.restart_interval = p.restart;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&cinfo, TRUE);
    const uint32_t stride = p.w * cinfo.input_components;
    while (cinfo.next_scanline < cinfo.image_height) {
        // JSAMPROW is a pointer to non-const samples, hence the cast. The compressor only reads
        // the row.
        JSAMPROW row = const_cast<JSAMPROW>(px.data() + size_t(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The copy has to wait for jpeg_finish_compress, which flushes the last bytes and sets buf and
    // size. The buffer came from the memory destination, is not released by jpeg_destroy_compress,
    // and belongs to the caller, so it is freed separately.
    std::vector<uint8_t> out(buf, buf + size);
    jpeg_destroy_compress(&cinfo);
    free(buf);
    return out;
}

inline std::vector<uint8_t> libjpegEncode(const EncodeParams& p) { return libjpegEncode(testPixels(p), p); }

// libjpeg-turbo's decode: box (fast) upsampling, accurate integer DCT.
// space: JCS_RGB, JCS_YCbCr or JCS_GRAYSCALE.
inline std::vector<uint8_t> referenceDecode(const std::vector<uint8_t>& file, J_COLOR_SPACE space) {
    jpeg_decompress_struct cinfo;
    jpegtest::StrictError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegtest::strictExit;
    err.mgr.emit_message = jpegtest::strictMessage;
    // Declared before setjmp, so a jump out of libjpeg skips no destructor.
    std::vector<uint8_t> out;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        ADD_FAILURE() << "libjpeg: " << err.message;
        // The empty result differs in size from a real image, so a later maxAbsDiff reports 1000
        // in addition to the failure recorded here.
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // jpeg_read_header sets the default output parameters, so overrides belong between it and
    // jpeg_start_decompress. The output dimensions used for stride are final only after the start
    // call.
    cinfo.out_color_space = space;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    const size_t stride = size_t(cinfo.output_width) * cinfo.output_components;
    out.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.data() + size_t(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// Bytes of one pixel in a host copy of a decoder's output (format 12: three words).
inline uint32_t pixelBytes(uint32_t fmt) { return fmt == 0 ? 1 : fmt == 12 ? 12 : 3; }

// A decoder behind the exported calls, destroyed with the object.
struct Decoder {
    // h and dst are declared before status because members are initialised in declaration order:
    // their nullptr has to be in place before the create call in status writes the real handles.
    // Moving status up would wipe them.
    orvaJpegDecoderHandle_t h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    orvaStatus_t status;
    uint32_t fmt;
    Decoder(uint32_t format, uint32_t maxW, uint32_t maxH, bool check = false)
        : status(orvaJpegDecoderCreate(&h, static_cast<orvaSurfaceFormat_t>(format), maxW, maxH, check, &dst)),
          fmt(format) {}
    ~Decoder() {
        // h stays null when creation yields no decoder, and then there is nothing to destroy. dst
        // is not released separately.
        if (h) {
            EXPECT_EQ(orvaJpegDecoderDestroy(h), ORVA_OK);
        }
    }
    orvaStatus_t decode(orvaJfifInfo_t& info) { return orvaJpegDecode(h, &info); }
    // Parses and decodes a file.
    orvaStatus_t decodeFile(const std::vector<uint8_t>& file) {
        orvaJfifInfo_t info;
        const orvaStatus_t s = jfif::parseFile(file.data(), file.size(), &info);
        if (s != ORVA_OK) return s;
        return decode(info);
    }
    // The destination's current image, rows packed.
    std::vector<uint8_t> pixels() const {
        // Row length in bytes without the pitch padding: 100 pixels make 300 bytes in a three-byte
        // format and 1200 in format 12. Source rows advance by pitch, output rows by this length.
        const uint32_t row = dst->width * pixelBytes(fmt);
        std::vector<uint8_t> out(size_t(row) * dst->height);
        for (uint32_t y = 0; y < dst->height; ++y)
            EXPECT_EQ(gpurt::memcpy(out.data() + size_t(y) * row, dst->data() + uint64_t(y) * dst->pitch, row,
                                    gpurt::MemcpyDeviceToHost),
                      gpurt::Success);
        return out;
    }
};

inline int maxAbsDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // 1000 is more than two bytes can differ (255), so a size mismatch fails whatever tolerance
    // the caller checks. Two empty inputs give 0.
    if (a.size() != b.size()) return 1000;
    int m = 0;
    for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    return m;
}

// Coefficients of the decoder's last decode that differ from libjpeg's of
// the same file (blocks of each component in raster order, natural order).
inline size_t coefficientMismatches(const Decoder& d, const jpegtest::Coefficients& ref, uint32_t jpegFmt,
                                    uint32_t width) {
    const JpegDecoderProbe probe = probeJpegDecoder(componentOf<IDecoder>(d.h));
    const uint32_t hs = jpegFmt == ORVA_JPEG_422 || jpegFmt == ORVA_JPEG_420 ? 2 : 1;
    const uint32_t vs = jpegFmt == ORVA_JPEG_420 ? 2 : 1;
    // MCUs in a row, rounded up: width 100 at 4:2:0 gives (100 + 15) / 16 = 7.
    const uint32_t mcuCols = (width + 8 * hs - 1) / (8 * hs);
    size_t mismatches = 0;
    for (size_t k = 0; k < ref.comp.size(); ++k) {
        const uint32_t h = k == 0 ? hs : 1, v = k == 0 ? vs : 1;
        const uint32_t first = k == 0 ? 0 : hs * vs + uint32_t(k) - 1;
        for (uint32_t by = 0; by < ref.blocksHigh[k]; ++by)
            for (uint32_t bx = 0; bx < ref.blocksWide[k]; ++bx) {
                // Maps a raster block to its MCU and its place in it. At 4:2:0 and width 100, luma
                // block by = 3, bx = 5 lies in MCU 1 * 7 + 2 = 9 at position 1 * 2 + 1 = 3. The
                // chroma components take positions 4 and 5.
                const uint64_t m = uint64_t(by / v) * mcuCols + bx / h;
                const uint32_t pos = first + (by % v) * h + bx % h;
                // A reference block outside the decoded MCUs ends the comparison with a count that
                // cannot pass for 0, before the probe is read out of range.
                if (m >= probe.mcuCount) return SIZE_MAX;
                for (int n = 0; n < 64; ++n) {
                    const int16_t ours = probeCoefficient(probe, m, pos, uint32_t(n));
                    mismatches += ours != ref.comp[k][(size_t(by) * ref.blocksWide[k] + bx) * 64 + n];
                }
            }
    }
    return mismatches;
}

using DecoderTest = jpegtest::JpegEncoderTest;

}  // namespace jpegdec
