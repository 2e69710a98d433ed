// Sample camera pipeline through the public interface:
//
//   raw Bayer frame (a synthetic test chart, or a raw file)
//     -> import (or unpack packed 12-bit raw, then convert to 8 bits)
//     -> debayer (HQLI, DFPD or MG)
//     -> wavelet denoise (orvanta_denoise, with --denoise)
//     -> export to host (PPM) and JPEG encode (JFIF file)
//
// and a decode mode: a baseline .jpg file in, a PPM out.  Every stage is timed
// with a GPU timer.
#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "jfif/jfif_writer.h"
#if __has_include("jfif/jfif_parser.h")
#include "jfif/jfif_parser.h"
// Set when the parser header is present next to the sample; without it runDecode shrinks to an
// error message and the encode path still builds.
#define ORVA_SAMPLE_HAS_DECODER 1
#endif
#include "orvanta_denoise.h"
#include "orvanta_sdk.h"

namespace {

// The initial values make a complete run without arguments. parse overwrites them, and the run
// functions take the result as const.
struct Options {
    std::string rawPath;        // empty: synthetic chart
    unsigned width = 1920, height = 1080;
    unsigned bits = 8;          // 8 or 16 for plain raw files; 12 with --packed
    bool packed12 = false;      // packed 12-bit camera raw (two pixels in three bytes)
    orvaBayerPattern_t pattern = ORVA_BAYER_RGGB;
    orvaDebayerType_t algorithm = ORVA_HQLI;
    unsigned quality = 90;
    orvaJpegFormat_t jpegFmt = ORVA_JPEG_420;
    unsigned restartInterval = 0;  // 0: the encoder's default
    std::string outPpm = "orva_pipeline.ppm";
    std::string outJpg = "orva_pipeline.jpg";
    std::string decodeIn;       // decode mode
    std::string tracePath;
    bool crop = false;          // --crop WxH+X+Y on the demosaiced frame
    unsigned cropW = 0, cropH = 0, cropX = 0, cropY = 0;
    unsigned flipType = 0;      // --flip: 1 rows reversed (v), 2 each row reversed (h)
    unsigned rotateType = 0;    // --rotate: clockwise 90 (32), 180 (4), 270 (8)
    bool black = false;         // --black R,G,B: black levels of a 12- or 16-bit frame
    float blackLevels[3] = {0, 0, 0};
    bool whiteBalance = false;  // --wb R,G1,G2,B: gains by colour
    float gains[4] = {1, 1, 1, 1};
    bool denoise = false;       // --denoise T: wavelet denoise of the demosaiced frame
    float denoiseThreshold = 0;
    bool saturation = false;    // --saturation F: HSV saturation times F before the encode
    float saturationFactor = 1;
    unsigned resizeW = 0, resizeH = 0;  // --resize WxH before the encode (H 0: keep the aspect)
};

void usage() {
    std::printf(
        "usage: orva_pipeline [options]\n"
        "  --raw FILE          raw Bayer frame (default: a synthetic test chart)\n"
        "  --size WxH          frame size (default 1920x1080)\n"
        "  --bits 8|16         sample size of a plain raw file (16: little-endian words)\n"
        "  --packed12          the raw file is packed 12-bit (3 bytes per 2 pixels)\n"
        "  --pattern RGGB|BGGR|GBRG|GRBG\n"
        "  --algo HQLI|DFPD|MG (MG needs a 12- or 16-bit frame)\n"
        "  --quality 1..100    JPEG quality (default 90)\n"
        "  --subsampling 444|422|420\n"
        "  --ppm FILE --jpg FILE  outputs\n"
        "  --decode FILE.jpg   decode mode: writes the --ppm file\n"
        "  --trace FILE        write the API trace\n"
        "  --crop WxH+X+Y      crop the demosaiced frame to W x H from column X, row Y\n"
        "  --flip v|h          flip it upside down (v) or mirror it left to right (h)\n"
        "  --rotate 90|180|270 rotate it clockwise (crop, flip, rotation in that order)\n"
        "  --black R,G,B       subtract black levels from a 12- or 16-bit frame (before the debayer)\n"
        "  --wb R,G1,G2,B      white balance gains (G1 the greens of the even rows), any depth\n"
        "  --denoise T         wavelet denoise after the debayer (CDF 9/7, soft threshold T, 5 levels)\n"
        "  --saturation F      colour saturation (HSV) times F before the export and encode\n"
        "  --resize WxH        Lanczos resize to W x H right before the JPEG encode (H 0: keep the\n"
        "                      aspect ratio; the PPM keeps the full size)\n");
}

// Prints the failing step and its status and returns a bool, so a stage can be written as one test
// followed by break or return.
bool check(orvaStatus_t s, const char* what) {
    if (s != ORVA_OK) {
        std::fprintf(stderr, "%s failed: status %d\n", what, static_cast<int>(s));
        return false;
    }
    return true;
}

// False means the usage text should be shown; this covers --help as well as an unknown option, a
// missing value or one that is refused. Options are applied from left to right, so a repeated one
// takes its last value.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances i past the value it returns, so the loop does not take the value for an option.
        // At the end of argv it gives null.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        // --packed12, --help and -h take no value and must be handled before next() consumes the
        // following argument.
        if (a == "--packed12") { o.packed12 = true; o.bits = 12; continue; }
        if (a == "--help" || a == "-h") return false;
        if (!(v = next())) return false;
        if (a == "--raw") o.rawPath = v;
        else if (a == "--size") { if (std::sscanf(v, "%ux%u", &o.width, &o.height) != 2) return false; }
        else if (a == "--bits") o.bits = static_cast<unsigned>(std::atoi(v));
        else if (a == "--pattern") {
            const char* names[] = {"RGGB", "BGGR", "GBRG", "GRBG"};
            bool found = false;
            // Enum values follow the order of names starting at 1, so RGGB becomes 1 and GRBG 4.
            // bayerColor indexes its layout table with the same numbers.
            for (int k = 0; k < 4; ++k)
                if (!std::strcmp(v, names[k])) { o.pattern = static_cast<orvaBayerPattern_t>(k + 1); found = true; }
            if (!found) return false;
        } else if (a == "--algo") {
            if (!std::strcmp(v, "HQLI")) o.algorithm = ORVA_HQLI;
            else if (!std::strcmp(v, "DFPD")) o.algorithm = ORVA_DFPD;
            else if (!std::strcmp(v, "MG")) o.algorithm = ORVA_MG;
            else return false;
        } else if (a == "--quality") o.quality = static_cast<unsigned>(std::atoi(v));
        else if (a == "--subsampling") {
            if (!std::strcmp(v, "444")) o.jpegFmt = ORVA_JPEG_444;
            else if (!std::strcmp(v, "422")) o.jpegFmt = ORVA_JPEG_422;
            else if (!std::strcmp(v, "420")) o.jpegFmt = ORVA_JPEG_420;
            else return false;
        } else if (a == "--ppm") o.outPpm = v;
        else if (a == "--jpg") o.outJpg = v;
        else if (a == "--decode") o.decodeIn = v;
        else if (a == "--trace") o.tracePath = v;
        else if (a == "--crop") {
            // sscanf returns the number of fields it converted: 640x480+10+20 gives 4, while
            // 640x480 alone gives 2 and is refused.
            if (std::sscanf(v, "%ux%u+%u+%u", &o.cropW, &o.cropH, &o.cropX, &o.cropY) != 4) return false;
            o.crop = true;
        } else if (a == "--flip") {
            const std::string f = v;
            if (f == "v") o.flipType = ORVA_AFFINE_FLIP;
            else if (f == "h") o.flipType = ORVA_AFFINE_FLOP;
            else return false;
        } else if (a == "--rotate") {
            const std::string r = v;
            if (r == "90") o.rotateType = ORVA_AFFINE_ROTATION_90_RIGHT;
            else if (r == "180") o.rotateType = ORVA_AFFINE_ROTATION_180;
            else if (r == "270") o.rotateType = ORVA_AFFINE_ROTATION_90_LEFT;
            else return false;
        } else if (a == "--black") {
            float* b = o.blackLevels;
            if (std::sscanf(v, "%f,%f,%f", &b[0], &b[1], &b[2]) != 3) return false;
            o.black = true;
        } else if (a == "--wb") {
            float* g = o.gains;
            if (std::sscanf(v, "%f,%f,%f,%f", &g[0], &g[1], &g[2], &g[3]) != 4) return false;
            o.whiteBalance = true;
        } else if (a == "--denoise") {
            o.denoiseThreshold = static_cast<float>(std::atof(v));
            o.denoise = true;
        } else if (a == "--saturation") {
            o.saturationFactor = static_cast<float>(std::atof(v));
            // Written as a negated >= so that NaN is refused along with negative factors.
            if (!(o.saturationFactor >= 0)) return false;
            o.saturation = true;
        } else if (a == "--resize") {
            // Both numbers must be given; 1280x0 asks for width 1280 with the height derived from
            // the aspect ratio. A width of 0 is refused because resizeW == 0 means that no resize
            // was requested.
            if (std::sscanf(v, "%ux%u", &o.resizeW, &o.resizeH) != 2 || o.resizeW == 0) return false;
        }
        else return false;
    }
    return true;
}

// Colour of the synthetic chart at (x, y), channels 0..255.
void chartColor(unsigned x, unsigned y, unsigned w, unsigned h, double rgb[3]) {
    // Position as a fraction of the frame, 0 up to but not including 1, so the chart's layout
    // scales with the frame size.
    const double u = double(x) / w, v = double(y) / h;
    if (v < 0.4) {
        // colour patches: 6 x 2 grid of saturated and pastel colours
        static const double patches[12][3] = {
            {230, 30, 30}, {30, 200, 40}, {40, 60, 230}, {240, 220, 40}, {40, 210, 220}, {210, 50, 200},
            {250, 160, 120}, {140, 200, 140}, {130, 150, 230}, {120, 80, 40}, {128, 128, 128}, {240, 240, 240}};
        // At 1920x1080, pixel (1000, 100) has u = 0.52 and v = 0.09, so px = 3 and py = 0 pick the
        // fourth patch, the yellow one. min keeps px inside the six columns.
        const int px = std::min(5, int(u * 6)), py = v < 0.2 ? 0 : 1;
        for (int c = 0; c < 3; ++c) rgb[c] = patches[py * 6 + px][c];
    } else if (u < 0.5) {
        // zone plate
        const double cx = w * 0.25, cy = h * 0.7, r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        // Rings around (cx, cy) that get finer with distance. At width 1920 the left edge is 480
        // pixels from the centre, where the phase grows by about 0.56 pi per pixel, a period of
        // some 3.6 pixels. That is close to what a demosaic can resolve, so its artefacts show
        // here.
        const double g = 127.5 + 127.5 * std::cos(r2 * 3.14159265 / (w * 0.9));
        rgb[0] = rgb[1] = rgb[2] = g;
    } else if (v < 0.7) {
        // fine diagonal lines
        const bool on = ((x + y) / 2) % 4 < 2;
        rgb[0] = on ? 220 : 30; rgb[1] = on ? 220 : 30; rgb[2] = on ? 220 : 30;
    } else {
        // colour gradient
        rgb[0] = 255 * (u - 0.5) * 2; rgb[1] = 255 * (v - 0.7) / 0.3; rgb[2] = 255 - rgb[0];
    }
}

// Colour (0 R, 1 G, 2 B) of Bayer position (x, y) for a pattern.
int bayerColor(orvaBayerPattern_t p, unsigned x, unsigned y) {
    static const int layout[5][4] = {{1, 1, 1, 1}, {0, 1, 1, 2}, {2, 1, 1, 0}, {1, 2, 0, 1}, {1, 0, 2, 1}};
    // The two low bits select a cell of the 2x2 tile. For RGGB, (0,0) is 0 for red, (1,0) and
    // (0,1) are 1 for green and (1,1) is 2 for blue. Row 0 of the table, which no named pattern
    // uses, is all green.
    return layout[p][(y & 1) * 2 + (x & 1)];
}

// Samples the chart the way a sensor would: the full colour is computed at each pixel and just the
// channel its Bayer position sees is kept. The result is w * h bytes without row padding.
std::vector<uint8_t> syntheticBayer8(const Options& o) {
    std::vector<uint8_t> raw(size_t(o.width) * o.height);
    double rgb[3];
    for (unsigned y = 0; y < o.height; ++y)
        for (unsigned x = 0; x < o.width; ++x) {
            chartColor(x, y, o.width, o.height, rgb);
            // Clamped before rounding, so the cast to uint8_t cannot wrap.
            raw[size_t(y) * o.width + x] = uint8_t(std::lround(std::min(255.0, std::max(0.0, rgb[bayerColor(o.pattern, x, y)]))));
        }
    return raw;
}

// Packs 12-bit samples two pixels in three bytes (p0 = b0 + (b1 & 0x0F) << 8,
// p1 = (b1 >> 4) + b2 << 4).
std::vector<uint8_t> packRaw12(const std::vector<uint16_t>& s) {
    std::vector<uint8_t> out(s.size() / 2 * 3);
    // 0xABC followed by 0x123 becomes BC 3A 12: the low byte of the first, then its top nibble
    // below the low nibble of the second, then the upper eight bits of the second. Samples must
    // not exceed 4095, or their extra bits spill into the neighbour.
    for (size_t i = 0, j = 0; i + 1 < s.size(); i += 2, j += 3) {
        out[j] = uint8_t(s[i] & 0xFF);
        out[j + 1] = uint8_t((s[i] >> 8) | ((s[i + 1] & 0x0F) << 4));
        out[j + 2] = uint8_t(s[i + 1] >> 4);
    }
    return out;
}

// Reads the whole file at once. An empty file counts as success with no bytes, so callers have to
// check the size or the content themselves.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    // ftell gives -1 on failure; the vector then becomes empty and ok false.
    long n = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    bytes.resize(n > 0 ? size_t(n) : 0);
    bool ok = n >= 0 && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    return ok;
}

// pitch is the distance between rows in bytes and may exceed w * 3. Writing row by row leaves the
// padding out, which the PPM format has no room for.
bool writePpm(const std::string& path, const uint8_t* rgb, unsigned w, unsigned h, unsigned pitch) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%u %u\n255\n", w, h);
    bool ok = true;
    for (unsigned y = 0; y < h && ok; ++y) ok = std::fwrite(rgb + size_t(y) * pitch, 1, size_t(w) * 3, f) == size_t(w) * 3;
    std::fclose(f);
    return ok;
}

// A GPU timer around one stage.
struct StageTimer {
    // One handle serves every stage in turn: start, the device call, then stop, which reads and
    // prints the time. When a stage fails between the two, nothing is printed for it. The timer
    // object is destroyed on return, after the explicit handle cleanup.
    orvaGpuTimerHandle_t t = nullptr;
    StageTimer() { orvaGpuTimerCreate(&t); }
    ~StageTimer() { orvaGpuTimerDestroy(t); }
    void start() { orvaGpuTimerStart(t); }
    void stop(const char* name) {
        orvaGpuTimerStop(t);
        float ms = 0;
        orvaGpuTimerGetTime(t, &ms);
        std::printf("  %-28s %8.2f ms\n", name, ms);
    }
};

// Runs the stages in a chain: each create call takes the surface of the stage before and hands
// back its own, and the transforms then run in the same order. Returns 0 on success, 1 when a
// stage fails and 2 when the options or the input file rule out a run.
int runEncodePipeline(const Options& o) {
    const unsigned w = o.width, h = o.height;
    // Tested before a file is read or a handle is created, so this return has nothing to clean up.
    if (o.algorithm == ORVA_MG && o.bits == 8) {
        std::fprintf(stderr, "MG demosaics 12- and 16-bit frames only\n");
        return 2;
    }
    std::vector<uint8_t> raw;
    if (!o.rawPath.empty()) {
        if (!readFile(o.rawPath, raw)) { std::fprintf(stderr, "cannot read %s\n", o.rawPath.c_str()); return 2; }
        // Bytes of one frame: at 1920x1080 packed 12-bit needs 3110400, 8-bit 2073600 and 16-bit
        // 4147200. A larger file is accepted, and the import and the comparison below use just the
        // first frame's bytes.
        const size_t need = o.packed12 ? size_t(w) * h / 2 * 3 : size_t(w) * h * (o.bits > 8 ? 2 : 1);
        if (raw.size() < need) { std::fprintf(stderr, "%s holds %zu bytes, %zu needed\n", o.rawPath.c_str(), raw.size(), need); return 2; }
    } else {
        raw = syntheticBayer8(o);
        if (o.packed12) {  // the chart as a packed 12-bit camera frame
            std::vector<uint16_t> s(raw.begin(), raw.end());
            // Stretches 0..255 to 0..4095: 255 becomes 4095 and 128 becomes 2055. The product is
            // computed in int, so it does not overflow 16 bits.
            for (auto& v : s) v = uint16_t(v * 4095 / 255);
            raw = packRaw12(s);
        } else if (o.bits == 16) {
            std::vector<uint8_t> r16(raw.size() * 2);
            // Times 257 repeats the byte in both halves, 0x80 becoming 0x8080, so 255 reaches the
            // full 65535. The low byte is stored first, matching the little-endian words of a
            // 16-bit raw file.
            for (size_t i = 0; i < raw.size(); ++i) { uint16_t v = uint16_t(raw[i] * 257); r16[2 * i] = uint8_t(v); r16[2 * i + 1] = uint8_t(v >> 8); }
            raw.swap(r16);
        }
        std::printf("synthetic %ux%u Bayer test chart\n", w, h);
    }

    StageTimer timer;
    // Handles start out null and are declared ahead of the loop so that the cleanup at the end can
    // tell which were created, wherever the chain stopped.
    orvaDeviceSurfaceBufferHandle_t bayer = nullptr, rgb = nullptr;
    orvaImportFromHostHandle_t importer = nullptr;
    orvaRawUnpackerHandle_t unpacker = nullptr;
    orvaSurfaceConverterHandle_t converter = nullptr;
    orvaDebayerHandle_t debayer = nullptr;
    orvaDenoiseHandle_t denoiser = nullptr;
    orvaCropHandle_t cropper = nullptr;
    orvaAffineHandle_t flipper = nullptr, rotator = nullptr;
    orvaExportToHostHandle_t exporter = nullptr;
    orvaJpegEncoderHandle_t encoder = nullptr;
    orvaResizerHandle_t resizer = nullptr;
    orvaImageFiltersHandle_t blackShift = nullptr, balance = nullptr, saturator = nullptr;
    // Black levels, then white balance, on the raw frame; bayer becomes the
    // last filter's destination.
    const auto correctRaw = [&]() -> bool {
        if (o.black) {
            if (o.bits == 8) {
                std::fprintf(stderr, "--black needs a 12- or 16-bit frame\n");
                return false;
            }
            // Three levels in the order R, G, B, with the pattern telling which sample has which
            // colour.
            orvaBayerBlackShift_t rec{{o.blackLevels[0], o.blackLevels[1], o.blackLevels[2]}, o.pattern};
            orvaDeviceSurfaceBufferHandle_t next = nullptr;
            if (!check(orvaImageFilterCreate(&blackShift, ORVA_BAYER_BLACK_SHIFT, &rec, w, h, bayer, &next),
                       "black shift create"))
                return false;
            timer.start();
            if (!check(orvaImageFiltersTransform(blackShift, nullptr, w, h), "black shift")) return false;
            timer.stop("black shift");
            // Moved on after the transform has succeeded; white balance then reads the shifted
            // frame, not the original.
            bayer = next;
        }
        if (o.whiteBalance) {
            orvaWhiteBalance_t rec{o.gains[0], o.gains[1], o.gains[2], o.gains[3], o.pattern};
            orvaDeviceSurfaceBufferHandle_t next = nullptr;
            if (!check(orvaImageFilterCreate(&balance, ORVA_WHITE_BALANCE, &rec, w, h, bayer, &next),
                       "white balance create"))
                return false;
            timer.start();
            if (!check(orvaImageFiltersTransform(balance, nullptr, w, h), "white balance")) return false;
            timer.stop("white balance");
            bayer = next;
        }
        return true;
    };
    // Stays 1 until a path finishes, so every break below reports failure without setting it.
    int rc = 1;
    // A loop that runs once: break leaves the chain from any stage and goes straight to the
    // cleanup.
    do {
        // 1. The raw frame enters a device surface.
        if (o.packed12) {
            if (!check(orvaRawUnpackerCreate(&unpacker, ORVA_RAW_XIMEA_12, ORVA_I12, w, h, &bayer), "raw unpacker create")) break;
            timer.start();
            if (!check(orvaRawUnpackerDecode(unpacker, raw.data(), w, h), "raw unpack")) break;
            timer.stop("unpack packed 12-bit raw");
            // Corrected while the frame still has 12 bits: the black levels are meant for that
            // scale, and gains applied now lose less precision than after the cut to 8 bits.
            if (!correctRaw()) break;
            // MG keeps the 12-bit surface. The other algorithms continue on an 8-bit copy, so from
            // here on the depth of the surfaces can differ from o.bits.
            if (o.algorithm != ORVA_MG) {  // 8-bit path for DFPD/HQLI
                orvaBitDepthConverter_t p{8};
                orvaDeviceSurfaceBufferHandle_t b8 = nullptr;
                if (!check(orvaSurfaceConverterCreate(&converter, ORVA_CONVERTER_BIT_DEPTH, &p, w, h, bayer, &b8), "converter create")) break;
                timer.start();
                if (!check(orvaSurfaceConverterTransform(converter, nullptr, w, h), "12 to 8 bit conversion")) break;
                timer.stop("convert 12 to 8 bits");
                bayer = b8;
            }
        } else {
            const orvaSurfaceFormat_t fmt = o.bits > 8 ? ORVA_I16 : ORVA_I8;
            if (!check(orvaImportFromHostCreate(&importer, fmt, w, h, &bayer), "import create")) break;
            timer.start();
            // The host rows are tightly packed, so the pitch is w times the sample size: 3840
            // bytes for a 16-bit row of 1920.
            if (!check(orvaImportFromHostCopy(importer, raw.data(), w, w * (o.bits > 8 ? 2 : 1), h), "import")) break;
            timer.stop("import from host");
            // The frame comes back unchanged: export the raw surface and compare.
            orvaExportToHostHandle_t back = nullptr;
            orvaSurfaceFormat_t backFmt;
            if (!check(orvaExportToHostCreate(&back, &backFmt, bayer), "export create")) break;
            std::vector<uint8_t> copy(size_t(w) * h * (o.bits > 8 ? 2 : 1));
            const bool exported = check(orvaExportToHostCopy(back, copy.data(), w, w * (o.bits > 8 ? 2 : 1), h, nullptr), "export");
            // back is local to this block and unknown to the cleanup below, so it is destroyed
            // before either break can leave.
            orvaExportToHostDestroy(back);
            if (!exported) break;
            // Covers the import and export paths together. The comparison has to come before
            // correctRaw, which moves bayer on to changed data.
            const bool same = std::memcmp(copy.data(), raw.data(), copy.size()) == 0;
            std::printf("  round trip host -> device -> host: %s\n", same ? "identical" : "DIFFERENT");
            if (!same) break;
            if (!correctRaw()) break;
        }

        // 2. Demosaic.
        if (!check(orvaDebayerCreate(&debayer, o.algorithm, w, h, bayer, &rgb), "debayer create")) break;
        timer.start();
        if (!check(orvaDebayerTransform(debayer, o.pattern, w, h), "debayer")) break;
        timer.stop(o.algorithm == ORVA_HQLI ? "debayer HQLI" : o.algorithm == ORVA_DFPD ? "debayer DFPD" : "debayer MG");

        // 2a. Wavelet denoise of the demosaiced frame (the second library).
        if (o.denoise) {
            denoise_static_parameters_t sp{ORVA_THRESHOLD_FUNCTION_SOFT, ORVA_WAVELET_CDF97};
            // The denoiser is created for a given surface format, and that of the debayer's output
            // depends on the algorithm and input depth, so it is read from the surface.
            orvaDeviceSurfaceBufferInfo_t rgbInfo;
            orvaGetDeviceSurfaceBufferInfo(rgb, &rgbInfo);
            orvaDeviceSurfaceBufferHandle_t next = nullptr;
            if (!check(orvaDenoiseCreate(&denoiser, orvaSurfaceFormat_t(rgbInfo.surfaceFmt), &sp, w, h, rgb, &next),
                       "denoise create"))
                break;
            // Brace initialisation zeroes the fields that are not set here.
            denoise_parameters_t p{};
            p.levels = 5;
            // The same gain and threshold for all three channels.
            for (int k = 0; k < 3; ++k) {
                p.gain[k] = 1.0f;
                p.threshold[k] = o.denoiseThreshold;
            }
            // Equal entries throughout, so no level or channel is favoured over another.
            for (auto& row : p.thresholdsPerLevel)
                for (float& f : row) f = 1.0f;
            timer.start();
            if (!check(orvaDenoiseTransform(denoiser, &p, w, h), "denoise")) break;
            timer.stop("wavelet denoise (CDF 9/7, soft, 5 levels)");
            rgb = next;
        }

        // 2b. Geometry on the demosaiced frame: crop, flip, rotation, in that order.
        orvaDeviceSurfaceBufferHandle_t out = rgb;
        unsigned ow = w, oh = h;
        if (o.crop) {
            orvaDeviceSurfaceBufferHandle_t next = nullptr;
            if (!check(orvaCropCreate(&cropper, ow, oh, o.cropW, o.cropH, out, &next), "crop create")) break;
            timer.start();
            if (!check(orvaCropTransform(cropper, ow, oh, o.cropX, o.cropY, o.cropW, o.cropH), "crop")) break;
            timer.stop("crop");
            out = next;
            // The later stages must work on the cropped size, not on the size of the debayered
            // frame.
            ow = o.cropW;
            oh = o.cropH;
        }
        // Flip and rotation each have their own affine handle, so both can be asked for in one
        // run.
        if (o.flipType) {
            orvaDeviceSurfaceBufferHandle_t next = nullptr;
            if (!check(orvaAffineCreate(&flipper, o.flipType, ow, oh, out, &next), "flip create")) break;
            timer.start();
            if (!check(orvaAffineTransform(flipper, orvaAffineType_t(o.flipType), ow, oh), "flip")) break;
            timer.stop(o.flipType == ORVA_AFFINE_FLIP ? "flip upside down" : "flip left to right");
            out = next;
        }
        if (o.rotateType) {
            orvaDeviceSurfaceBufferHandle_t next = nullptr;
            if (!check(orvaAffineCreate(&rotator, o.rotateType, ow, oh, out, &next), "rotate create")) break;
            timer.start();
            if (!check(orvaAffineTransform(rotator, orvaAffineType_t(o.rotateType), ow, oh), "rotate")) break;
            timer.stop("rotate");
            out = next;
            // A quarter turn exchanges the sides, 1920x1080 becoming 1080x1920; a half turn keeps
            // them.
            if (o.rotateType != ORVA_AFFINE_ROTATION_180) std::swap(ow, oh);
        }

        // 2c. Colour saturation in HSV: hue and value kept, saturation times F.
        if (o.saturation) {
            orvaColorSaturation_t rec{};
            // The tables are flat, so the result does not depend on the entry looked up: hue gets
            // 0 added, saturation is multiplied by F and value by 1.
            for (int j = 0; j < 1024; ++j) {
                rec.Lut[0][j] = 0.0f;
                rec.Lut[1][j] = o.saturationFactor;
                rec.Lut[2][j] = 1.0f;
            }
            rec.operation[0] = ORVA_OP_ADD;
            rec.operation[1] = ORVA_OP_MULTIPLY;
            rec.operation[2] = ORVA_OP_MULTIPLY;
            // Identity mapping: table k is paired with channel k.
            for (uint32_t k = 0; k < 3; ++k) rec.channel[k] = k;
            orvaDeviceSurfaceBufferInfo_t outInfo;
            // The surface may be allocated larger than the current image, for instance after a
            // crop. The filter is created for the allocated size, and its transform is then told
            // ow x oh.
            orvaGetDeviceSurfaceBufferInfo(out, &outInfo);
            orvaDeviceSurfaceBufferHandle_t next = nullptr;
            if (!check(orvaImageFilterCreate(&saturator, ORVA_COLOR_SATURATION_HSV, &rec, outInfo.maxWidth,
                                             outInfo.maxHeight, out, &next),
                       "saturation create"))
                break;
            timer.start();
            if (!check(orvaImageFiltersTransform(saturator, nullptr, ow, oh), "saturation")) break;
            timer.stop("colour saturation (HSV)");
            out = next;
        }

        // 3. Back to the host as 8-bit RGB (16-bit planar output: high bytes).
        orvaSurfaceFormat_t outFmt;
        // The exporter reports the surface's format in outFmt, which decides the layout of the
        // host buffer below.
        if (!check(orvaExportToHostCreate(&exporter, &outFmt, out), "export create")) break;
        orvaDeviceSurfaceBufferInfo_t info;
        orvaGetDeviceSurfaceBufferInfo(out, &info);
        // ORVA_RGB8 has one byte per channel; other formats are read as two-byte samples. For a
        // width of 1920 the pitch is 5760 or 11520 bytes.
        const unsigned channelBytes = (outFmt == ORVA_RGB8) ? 1 : 2;
        const unsigned hostPitch = ow * 3 * channelBytes;
        std::vector<uint8_t> host(size_t(hostPitch) * oh);
        timer.start();
        if (!check(orvaExportToHostCopy(exporter, host.data(), ow, hostPitch, oh, nullptr), "export")) break;
        timer.stop("export to host");
        std::vector<uint8_t> rgb8(size_t(ow) * oh * 3);
        // Brings two-byte samples to 8 bits: 4095 >> 4 and 65535 >> 8 are both 255.
        const unsigned shift = o.bits == 12 ? 4 : 8;
        for (size_t i = 0; i < rgb8.size(); ++i) {
            if (channelBytes == 1) {
                // i / (ow * 3) is the row and i % (ow * 3) the channel sample within it.
                rgb8[i] = host[(i / (size_t(ow) * 3)) * hostPitch + i % (size_t(ow) * 3)];
            } else {
                const uint8_t* p = &host[(i / (size_t(ow) * 3)) * hostPitch + 2 * (i % (size_t(ow) * 3))];
                // Joins the two bytes low byte first. The min keeps a sample above the expected
                // range at 255, where the cast would wrap it.
                rgb8[i] = uint8_t(std::min(255u, unsigned(p[0] | (p[1] << 8)) >> shift));
            }
        }
        if (!writePpm(o.outPpm, rgb8.data(), ow, oh, ow * 3)) { std::fprintf(stderr, "cannot write %s\n", o.outPpm.c_str()); break; }
        std::printf("wrote %s\n", o.outPpm.c_str());

        // 4. JPEG encode of the demosaiced surface (8-bit RGB or planar 12-bit RGB).
        if (info.surfaceFmt != ORVA_RGB8 && info.surfaceFmt != ORVA_RGB12_PLANAR) {
            std::printf("JPEG encode skipped: the encoder takes 8-bit RGB or planar 12-bit RGB\n");
            rc = 0;
            break;
        }
        // 3b. Lanczos resize of what is encoded.
        if (o.resizeW) {
            // Height in proportion, rounded to nearest: 1920x1080 at width 1280 gives 720.
            const unsigned rh = o.resizeH ? o.resizeH : unsigned(double(oh) * o.resizeW / ow + 0.5);
            // The largest shrink the resizer is created for, at least 2. Going from 1920x1080 to
            // 640x360 gives 3; going to 1280x720 needs 1.5 and so stays at 2. The inner max avoids
            // a division by zero when the height rounds to 0.
            const double factor = std::max({2.0, double(ow) / o.resizeW, double(oh) / std::max(rh, 1u)});
            orvaDeviceSurfaceBufferHandle_t next = nullptr;
            // Created for the source's allocated size and a destination of at least 32 x 32; the
            // transform below is given the real sizes.
            if (!check(orvaResizerCreate(&resizer, info.maxWidth, info.maxHeight, std::max(o.resizeW, 32u),
                                         std::max(rh, 32u), factor, 0.0f, 0.0f, out, &next),
                       "resizer create"))
                break;
            timer.start();
            // Starts as the computed height and is passed by address to the aspect-keeping
            // transform. What it holds afterwards becomes the image height, so the encoder uses
            // the transform's value.
            unsigned got = rh;
            if (o.resizeH) {
                if (!check(orvaResizerTransformStretch(resizer, ORVA_LANCZOS, ow, oh, o.resizeW, o.resizeH), "resize"))
                    break;
            } else if (!check(orvaResizerTransform(resizer, ORVA_LANCZOS, ow, oh, o.resizeW, &got), "resize")) {
                break;
            }
            timer.stop("resize (Lanczos)");
            out = next;
            ow = o.resizeW;
            oh = got;
        }
        if (!check(orvaJpegEncoderCreate(&encoder, ow, oh, out), "JPEG encoder create")) break;
        // Sized from the final ow and oh, so it has to follow the resize. The record points into
        // this vector, which must live until writeFile has copied the bytes.
        std::vector<uint8_t> stream(ORVA_JPEG_MAX_BYTESTREAM_SIZE(ow, oh));
        orvaJfifInfo_t jfif;
        std::memset(&jfif, 0, sizeof jfif);
        jfif.jpegFmt = o.jpegFmt;
        jfif.h_Bytestream = stream.data();
        // The size of the image being encoded, which after a crop, rotation or resize is not that
        // of the options.
        jfif.width = ow;
        jfif.height = oh;
        jfif.restartInterval = o.restartInterval;
        timer.start();
        if (!check(orvaJpegEncode(encoder, o.quality, &jfif), "JPEG encode")) break;
        timer.stop("JPEG encode");
        if (!jfif::saveFile(o.outJpg, jfif::writeFile(jfif))) { std::fprintf(stderr, "cannot write %s\n", o.outJpg.c_str()); break; }
        std::printf("wrote %s (%u bytes of entropy-coded data)\n", o.outJpg.c_str(), jfif.bytestreamSize);
        rc = 0;
    } while (false);

    // Reverse order of the stages: each consumer goes before the stage whose surface it reads. The
    // null tests skip what was never created, so this code serves success and failure alike.
    if (encoder) orvaJpegEncoderDestroy(encoder);
    if (resizer) orvaResizerDestroy(resizer);
    if (exporter) orvaExportToHostDestroy(exporter);
    if (saturator) orvaImageFiltersDestroy(saturator);
    if (rotator) orvaAffineDestroy(rotator);
    if (flipper) orvaAffineDestroy(flipper);
    if (cropper) orvaCropDestroy(cropper);
    if (denoiser) orvaDenoiseDestroy(denoiser);
    if (debayer) orvaDebayerDestroy(debayer);
    if (converter) orvaSurfaceConverterDestroy(converter);
    if (balance) orvaImageFiltersDestroy(balance);
    if (blackShift) orvaImageFiltersDestroy(blackShift);
    if (unpacker) orvaRawUnpackerDestroy(unpacker);
    if (importer) orvaImportFromHostDestroy(importer);
    return rc;
}

// File to PPM: parse the headers on the host, decode on the device, export and write. Exit codes
// match the encode path: 2 for an unreadable file, 1 for a refused file or a failed stage.
int runDecode(const Options& o) {
#ifdef ORVA_SAMPLE_HAS_DECODER
    std::vector<uint8_t> file;
    if (!readFile(o.decodeIn, file)) { std::fprintf(stderr, "cannot read %s\n", o.decodeIn.c_str()); return 2; }
    orvaJfifInfo_t info;
    std::memset(&info, 0, sizeof info);
    std::string why;
    // info keeps a pointer into file instead of a copy, so file must stay alive and unchanged
    // until the decode is done.
    if (orvaStatus_t s = jfif::parseFile(file.data(), file.size(), &info, &why); s != ORVA_OK) {
        std::fprintf(stderr, "%s: not a baseline JPEG file this decoder takes (status %d: %s)\n", o.decodeIn.c_str(),
                     int(s), why.c_str());
        return 1;
    }
    const unsigned w = info.width, h = info.height;
    const bool gray = info.jpegFmt == ORVA_JPEG_GRAYSCALE;
    std::printf("%s: %ux%u, %s, restart interval %u\n", o.decodeIn.c_str(), w, h,
                gray ? "gray" : info.jpegFmt == ORVA_JPEG_444 ? "4:4:4" : info.jpegFmt == ORVA_JPEG_422 ? "4:2:2" : "4:2:0",
                info.restartInterval);

    StageTimer timer;
    orvaJpegDecoderHandle_t decoder = nullptr;
    orvaExportToHostHandle_t exporter = nullptr;
    orvaDeviceSurfaceBufferHandle_t surface = nullptr;
    int rc = 1;
    do {
        // The decoder is created for at least 64 x 64, so a 16 x 16 picture gets a larger surface.
        // The export below still asks for the picture's own w x h.
        if (!check(orvaJpegDecoderCreate(&decoder, gray ? ORVA_I8 : ORVA_RGB8, std::max(64u, w), std::max(64u, h), true,
                                         &surface), "JPEG decoder create")) break;
        timer.start();
        if (!check(orvaJpegDecode(decoder, &info), "JPEG decode")) break;
        timer.stop("JPEG decode");
        orvaSurfaceFormat_t outFmt;
        if (!check(orvaExportToHostCreate(&exporter, &outFmt, surface), "export create")) break;
        // Gray is exported as one byte per pixel, colour as three; the host rows have no padding.
        const unsigned channels = gray ? 1 : 3;
        std::vector<uint8_t> host(size_t(w) * h * channels);
        timer.start();
        if (!check(orvaExportToHostCopy(exporter, host.data(), w, w * channels, h, nullptr), "export")) break;
        timer.stop("export to host");
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        // A P6 file has three channels per pixel, so a gray value is written to each of them: 77
        // becomes 77 77 77.
        for (size_t i = 0; i < size_t(w) * h; ++i)
            for (int c = 0; c < 3; ++c) rgb[3 * i + c] = host[i * channels + (gray ? 0 : c)];
        if (!writePpm(o.outPpm, rgb.data(), w, h, w * 3)) { std::fprintf(stderr, "cannot write %s\n", o.outPpm.c_str()); break; }
        std::printf("wrote %s\n", o.outPpm.c_str());
        rc = 0;
    } while (false);
    if (exporter) orvaExportToHostDestroy(exporter);
    if (decoder) orvaJpegDecoderDestroy(decoder);
    return rc;
#else
    std::fprintf(stderr, "this build has no JPEG decoder (%s)\n", o.decodeIn.c_str());
    return 2;
#endif
}

}  // namespace

// Order matters here: the SDK is initialised first, then the trace is opened, then the denoise
// library receives the SDK's parameters, and a pipeline runs after that.
int main(int argc, char** argv) {
    Options o;
    // Arguments are checked before the SDK is touched, so the usage text appears even without a
    // usable device.
    if (!parse(argc, argv, o)) { usage(); return 2; }
    if (!check(orvaInit(1, false), "orvaInit")) return 1;

    orvaDeviceProperty_t* devices = nullptr;
    int count = 0;
    // The listing is informative: a failure is printed and the run goes on. The array comes from
    // the library and is released here with free; the shift by 20 turns bytes into units of
    // 1048576.
    if (check(orvaGetDevices(&devices, &count), "orvaGetDevices")) {
        for (int i = 0; i < count; ++i)
            std::printf("device %d: %s, compute capability %d.%d, %llu MB\n", i, devices[i].name, devices[i].major,
                        devices[i].minor, static_cast<unsigned long long>(devices[i].totalGlobalMem >> 20));
        std::free(devices);
    }
    if (!o.tracePath.empty() && !check(orvaTraceCreate(o.tracePath.c_str()), "orvaTraceCreate")) return 1;
    // The denoise library traces into this trace and follows its switches.
    void* sdkParameters = nullptr;
    if (!check(orvaGetSdkParametersHandle(&sdkParameters), "orvaGetSdkParametersHandle") ||
        !check(orvaDenoiseLibraryInit(sdkParameters), "orvaDenoiseLibraryInit"))
        return 1;

    const int rc = o.decodeIn.empty() ? runEncodePipeline(o) : runDecode(o);
    // Closed after the run function has returned, so the destroy calls of its cleanup are made
    // while the trace is still open.
    if (!o.tracePath.empty()) orvaTraceClose();
    return rc;
}
