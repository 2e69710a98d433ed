// The JFIF parser: baseline files into the record, refusals of what the
// decoder does not take.
#include "jpeg_decoder/test_jpeg_decoder_fixture.h"

namespace jpegdec {
namespace {

enum class Variant {
    Baseline,
    Progressive,
    Arithmetic,
    SeparateScans,
    Sampling411,
    Sampling440,
    ChromaSubsampled,
    Rgb,          // what cjpeg -rgb writes: Adobe transform 0, ids 'R', 'G', 'B', no JFIF marker
    RgbIdsOnly,   // ids 'R', 'G', 'B', neither JFIF nor Adobe marker
    AdobeYCbCr,   // Adobe transform 1, no JFIF marker
    Cmyk,
    Ycck,
};

std::vector<uint8_t> encodeVariant(Variant v) {
    const uint32_t w = 48, h = 32;
    EncodeParams p;
    p.w = w;
    p.h = h;
    const bool four = v == Variant::Cmyk || v == Variant::Ycck;
    std::vector<uint8_t> px = testPixels(p);
    if (four) {
        std::vector<uint8_t> cmyk;
        for (size_t i = 0; i < px.size(); i += 3)
            cmyk.insert(cmyk.end(), {px[i], px[i + 1], px[i + 2], uint8_t(255 - px[i])});
        px = cmyk;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buf, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = four ? 4 : 3;
    cinfo.in_color_space = four ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_scan_info scans[3];
    switch (v) {
        case Variant::Progressive: jpeg_simple_progression(&cinfo); break;
        case Variant::Arithmetic: cinfo.arith_code = TRUE; break;
        case Variant::SeparateScans:
            for (int c = 0; c < 3; ++c) scans[c] = {1, {c, 0, 0, 0}, 0, 63, 0, 0};
            cinfo.scan_info = scans;
            cinfo.num_scans = 3;
            break;
        case Variant::Sampling411: cinfo.comp_info[0].h_samp_factor = 4, cinfo.comp_info[0].v_samp_factor = 1; break;
        case Variant::Sampling440: cinfo.comp_info[0].h_samp_factor = 1, cinfo.comp_info[0].v_samp_factor = 2; break;
        case Variant::ChromaSubsampled:
            cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 2;
            cinfo.comp_info[1].h_samp_factor = 2;
            break;
        case Variant::Baseline: cinfo.restart_interval = 3; break;
        case Variant::Rgb: jpeg_set_colorspace(&cinfo, JCS_RGB); break;
        case Variant::RgbIdsOnly:
            jpeg_set_colorspace(&cinfo, JCS_RGB);
            cinfo.write_Adobe_marker = FALSE;
            break;
        case Variant::AdobeYCbCr:
            cinfo.write_JFIF_header = FALSE;
            cinfo.write_Adobe_marker = TRUE;
            break;
        case Variant::Cmyk: break;
        case Variant::Ycck: jpeg_set_colorspace(&cinfo, JCS_YCCK); break;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(px.data() + size_t(cinfo.next_scanline) * w * cinfo.input_components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> out(buf, buf + size);
    jpeg_destroy_compress(&cinfo);
    free(buf);
    return out;
}

size_t findMarker(const std::vector<uint8_t>& f, uint8_t code) {
    for (size_t i = 0; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == code) return i;
    return f.size();
}

TEST(JfifParser, BaselineRecord) {
    const std::vector<uint8_t> f = encodeVariant(Variant::Baseline);
    orvaJfifInfo_t info;
    ASSERT_EQ(jfif::parseFile(f.data(), f.size(), &info), ORVA_OK);
    EXPECT_EQ(info.jpegFmt, uint32_t(ORVA_JPEG_420));  // libjpeg's default sampling
    EXPECT_EQ(info.width, 48u);
    EXPECT_EQ(info.height, 32u);
    EXPECT_EQ(info.restartInterval, 3u);
    EXPECT_EQ(info.quantSelectors, 0x00010100u);
    EXPECT_EQ(info.dcSelectors, 0x00010100u);
    EXPECT_EQ(info.acSelectors, 0x00010100u);
    EXPECT_EQ(info.componentOrder, 0x00020100u);
    EXPECT_EQ(info.h_Bytestream, f.data() + findMarker(f, 0xDA) + 2 + 12);
    EXPECT_EQ(info.h_Bytestream + info.bytestreamSize, f.data() + f.size());  // up to and including EOI
    EXPECT_EQ(std::memcmp(info.huffmanTables, kJpegStandardHuffmanTables, sizeof(info.huffmanTables)), 0);
}

TEST(JfifParser, Refusals) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        orvaStatus_t status;
    };
    std::vector<Case> cases = {
        {"progressive", encodeVariant(Variant::Progressive), ORVA_UNSUPPORTED_FORMAT},
        {"arithmetic", encodeVariant(Variant::Arithmetic), ORVA_UNSUPPORTED_FORMAT},
        {"one scan per component", encodeVariant(Variant::SeparateScans), ORVA_UNSUPPORTED_FORMAT},
        {"4:1:1", encodeVariant(Variant::Sampling411), ORVA_UNSUPPORTED_FORMAT},
        {"4:4:0", encodeVariant(Variant::Sampling440), ORVA_UNSUPPORTED_FORMAT},
        {"subsampled chroma component", encodeVariant(Variant::ChromaSubsampled), ORVA_UNSUPPORTED_FORMAT},
        {"RGB, Adobe transform 0", encodeVariant(Variant::Rgb), ORVA_UNSUPPORTED_FORMAT},
        {"RGB by component ids", encodeVariant(Variant::RgbIdsOnly), ORVA_UNSUPPORTED_FORMAT},
        {"CMYK", encodeVariant(Variant::Cmyk), ORVA_UNSUPPORTED_FORMAT},
        {"YCCK", encodeVariant(Variant::Ycck), ORVA_UNSUPPORTED_FORMAT},
    };
    std::vector<uint8_t> twelve = encodeVariant(Variant::Baseline);
    twelve[findMarker(twelve, 0xC0) + 4] = 12;  // sample precision
    cases.push_back({"12-bit", twelve, ORVA_UNSUPPORTED_FORMAT});
    std::vector<uint8_t> noSoi = encodeVariant(Variant::Baseline);
    noSoi[1] = 0xD9;
    cases.push_back({"no SOI", noSoi, ORVA_INVALID_FORMAT});
    std::vector<uint8_t> cut = encodeVariant(Variant::Baseline);
    cut.resize(findMarker(cut, 0xDA) + 5);
    cases.push_back({"cut in the scan header", cut, ORVA_INVALID_FORMAT});
    std::vector<uint8_t> tables = encodeVariant(Variant::Baseline);
    tables[findMarker(tables, 0xC4) + 4] = 0x12;  // Huffman table id 2
    cases.push_back({"Huffman table id 2", tables, ORVA_UNSUPPORTED_FORMAT});
    for (const Case& c : cases) {
        orvaJfifInfo_t info;
        std::string why;
        EXPECT_EQ(jfif::parseFile(c.file.data(), c.file.size(), &info, &why), c.status) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(info.h_Bytestream, nullptr) << c.what;
    }
    EXPECT_EQ(jfif::parseFile(nullptr, 10, nullptr), ORVA_INVALID_VALUE);
}

// The parser takes three components exactly when libjpeg reads them as
// YCbCr, and one as gray.
TEST(JfifParser, ColourSpaceAsLibjpegReadsIt) {
    // Component ids 'R', 'G', 'B' in the frame and scan headers.
    auto rgbIds = [](std::vector<uint8_t> f) {
        const size_t sof = findMarker(f, 0xC0), sos = findMarker(f, 0xDA);
        for (size_t i = 0; i < 3; ++i) f[sof + 10 + 3 * i] = f[sos + 5 + 2 * i] = uint8_t("RGB"[i]);
        return f;
    };
    const std::vector<uint8_t> jfifRgbIds = rgbIds(encodeVariant(Variant::Baseline));
    const std::vector<uint8_t> adobeRgbIds = rgbIds(encodeVariant(Variant::AdobeYCbCr));
    EncodeParams gray;
    gray.jpegFmt = ORVA_JPEG_GRAYSCALE;
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
        {"baseline", encodeVariant(Variant::Baseline)},     {"RGB", encodeVariant(Variant::Rgb)},
        {"RGB ids", encodeVariant(Variant::RgbIdsOnly)},    {"Adobe YCbCr", encodeVariant(Variant::AdobeYCbCr)},
        {"CMYK", encodeVariant(Variant::Cmyk)},             {"YCCK", encodeVariant(Variant::Ycck)},
        {"JFIF with RGB ids", jfifRgbIds},                  {"Adobe YCbCr with RGB ids", adobeRgbIds},
        {"gray", libjpegEncode(gray)},
    };
    for (const auto& f : files) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr jerr;
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, f.second.data(), static_cast<unsigned long>(f.second.size()));
        ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK) << f.first;
        const bool taken = cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_GRAYSCALE;
        jpeg_destroy_decompress(&cinfo);
        orvaJfifInfo_t info;
        std::string why;
        EXPECT_EQ(jfif::parseFile(f.second.data(), f.second.size(), &info, &why),
                  taken ? ORVA_OK : ORVA_UNSUPPORTED_FORMAT)
            << f.first << ": " << why;
    }
}

}  // namespace
}  // namespace jpegdec
