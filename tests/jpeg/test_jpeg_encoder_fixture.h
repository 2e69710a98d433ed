// Shared helpers of the JPEG encoder tests: test images, source surfaces
// filled with gpurt copies, encodes, the JFIF wrapper and decodes with
// libjpeg-turbo.
#pragma once

#include <gtest/gtest.h>
#include <setjmp.h>
#include <turbojpeg.h>

#include <cstdio>
#include <jpeglib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "jfif/jfif_writer.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta_sdk.h"
#include "common/orva_test_support.h"

namespace jpegtest {

// Interleaved samples: data[(y * w + x) * channels + c].
struct Image {
    uint32_t fmt = 0, w = 0, h = 0, channels = 1, bits = 8;
    std::vector<uint16_t> data;
    uint16_t at(uint32_t x, uint32_t y, uint32_t c) const { return data[(size_t(y) * w + x) * channels + c]; }
};

// Each step can be undone modulo 2^32 (a xor with a shifted copy, a product with an odd constant),
// so different inputs never collide. Zero maps to zero.
inline uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// A photograph-like test frame: smooth shading, edges, texture and a little noise.
// noise = true gives uniform noise over the whole range instead.
inline Image makeImage(uint32_t fmt, uint32_t w, uint32_t h, uint32_t seed = 1, bool noise = false) {
    Image im;
    im.fmt = fmt;
    im.w = w;
    im.h = h;
    im.channels = (fmt == ORVA_RGB8 || fmt == ORVA_RGB12_PLANAR) ? 3 : 1;
    im.bits = (fmt == ORVA_I12 || fmt == ORVA_RGB12_PLANAR) ? 12 : 8;
    // The largest sample value: 255 for 8 bits, 4095 for 12. A format not named in the two tests
    // above is treated as one 8-bit channel.
    const double maxv = (1 << im.bits) - 1;
    im.data.resize(size_t(w) * h * im.channels);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < im.channels; ++c) {
                // Depends on seed, position and channel alone, so the same arguments rebuild the
                // same image in a later run. The products wrap modulo 2^32.
                const uint32_t r = hash32(seed * 0x9E3779B9u ^ (y * 0x85EBCA6Bu) ^ (x * 0xC2B2AE35u) ^ (c << 28));
                double v;
                if (noise) {
                    v = (r & 0xFFFF) / 65535.0;
                } else {
                    const double fx = double(x) / 37.0, fy = double(y) / 23.0;
                    // With the wave added below, the sum stays between 0.10 and 0.95: 0.45, plus
                    // or minus 0.25 of shading, 0 or 0.15 from a checkerboard of 24x16 cells that
                    // flips from one channel to the next, at most 0.02 of noise and 0.08 of wave.
                    v = 0.45 + 0.25 * std::sin(fx + 1.7 * c) * std::cos(fy * 0.7 + c) + 0.15 * ((x / 24 + y / 16 + c) % 2) +
                        0.04 * (((r & 0xFF) / 255.0) - 0.5);
                    v += 0.08 * std::sin(0.9 * x + 0.4 * y);
                }
                v = std::min(1.0, std::max(0.0, v));
                im.data[(size_t(y) * w + x) * im.channels + c] = static_cast<uint16_t>(std::lround(v * maxv));
            }
    return im;
}

// The 8-bit image a 12-bit source is coded as (its top 8 bits, rounded).
inline std::vector<uint8_t> to8(const Image& im) {
    std::vector<uint8_t> out(im.data.size());
    for (size_t i = 0; i < out.size(); ++i) {
        if (im.bits == 8) {
            out[i] = static_cast<uint8_t>(im.data[i]);
        } else {
            // The top of the range needs the limit below: 4095 / 16 = 255.94 rounds to 256, which
            // a byte would wrap to 0. Halves round up, so 2056 gives 128.5 and then 129.
            const long v = std::lround((im.data[i] & 4095) / 16.0);
            out[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
    return out;
}

// A source surface in a memory space of the test's own.
class Surface : public orvatest::OwnedSurface {
public:
    // buf is bound to the surface held by the base class, which is constructed first, so the
    // reference has its target by then.
    Surface(uint32_t maxW, uint32_t maxH, uint32_t fmt) : OwnedSurface(fmt, maxW, maxH), buf(surface) {}

    // Lays out each plane in host memory with the surface's own pitch, then copies it over. A
    // failed ASSERT returns from this method only; the calling test carries on.
    void upload(const Image& im) {
        buf.setSize(im.w, im.h);
        const uint32_t bpc = im.bits == 8 ? 1 : 2;
        const bool planar = buf.surfaceFmt == ORVA_RGB12_PLANAR;
        const uint32_t planes = planar ? 3 : 1;
        const uint32_t perRow = planar ? 1 : im.channels;
        // Holds one plane and is refilled for each. The gap between a row's end and the pitch is
        // not transferred: a 17-pixel row copies 51 bytes for interleaved 8-bit RGB, and 34 per
        // plane for 12-bit planar.
        std::vector<uint8_t> host(size_t(buf.pitch) * im.h);
        for (uint32_t p = 0; p < planes; ++p) {
            for (uint32_t y = 0; y < im.h; ++y)
                for (uint32_t x = 0; x < im.w; ++x)
                    for (uint32_t c = 0; c < perRow; ++c) {
                        const uint16_t v = im.at(x, y, planar ? p : c);
                        uint8_t* dst = host.data() + size_t(y) * buf.pitch + (size_t(x) * perRow + c) * bpc;
                        if (bpc == 1)
                            dst[0] = static_cast<uint8_t>(v);
                        else
                            std::memcpy(dst, &v, 2);
                    }
            // Planes are spaced by the maximum pitch and height, not the current ones, so a
            // smaller image does not move the second and third plane.
            uint8_t* plane = buf.data() + uint64_t(p) * buf.maxPitch * buf.maxHeight;
            ASSERT_EQ(gpurt::memcpy2D(plane, buf.pitch, host.data(), buf.pitch, size_t(im.w) * perRow * bpc, im.h,
                                      gpurt::MemcpyHostToDevice),
                      gpurt::Success);
        }
    }

    orvaDeviceSurfaceBuffer& buf;
};


struct Encoded {
    orvaStatus_t status = ORVA_OK;
    orvaJfifInfo_t info{};
    std::vector<uint8_t> stream;  // the library's bytes (bytestreamSize of them)
    std::vector<uint8_t> file;    // wrapped in JFIF
};

// Synchronous encode into a buffer of the documented maximum stream size.
inline Encoded encode(orvaJpegEncoderHandle_t enc, uint32_t maxW, uint32_t maxH, uint32_t jpegFmt, uint32_t quality,
                      orvaJpegQuantState_t* tables = nullptr) {
    Encoded e;
    std::vector<uint8_t> buffer(ORVA_JPEG_MAX_BYTESTREAM_SIZE(maxW, maxH));
    e.info.jpegMode = 0;
    e.info.jpegFmt = jpegFmt;
    e.info.h_Bytestream = buffer.data();
    // When tables are given they replace the quality, which is then not passed on.
    e.status = tables ? orvaJpegEncodeWithQuantTable(enc, tables, &e.info) : orvaJpegEncode(enc, quality, &e.info);
    // After a failure stream and file stay empty, so callers have to check status before using
    // either.
    if (e.status != ORVA_OK) return e;
    e.stream.assign(buffer.begin(), buffer.begin() + e.info.bytestreamSize);
    // The local buffer dies with this function, so the record is pointed at the trimmed copy
    // first. Returning the object by move keeps that storage, and with it the pointer.
    e.info.h_Bytestream = e.stream.data();
    e.file = jfif::writeFile(e.info);
    return e;
}

struct Decoded {
    bool ok = false;
    std::string error;
    int w = 0, h = 0, channels = 0;
    std::vector<uint8_t> pixels;
};

// libjpeg-turbo decode that treats every warning as an error.
inline Decoded decodeTj(const std::vector<uint8_t>& file, bool gray) {
    Decoded d;
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    // Reads the size first, because the pixel buffer has to be allocated before the decode.
    if (tjDecompressHeader3(tj, file.data(), file.size(), &w, &h, &sub, &cs) != 0) {
        d.error = tjGetErrorStr2(tj);
        tjDestroy(tj);
        return d;
    }
    d.w = w;
    d.h = h;
    d.channels = gray ? 1 : 3;
    d.pixels.resize(size_t(w) * h * d.channels);
    // Pitch 0 means tightly packed rows, which matches the size given to pixels. The flag makes
    // the decoder give up at the first warning instead of concealing the damage.
    if (tjDecompress2(tj, file.data(), file.size(), d.pixels.data(), w, 0, h, gray ? TJPF_GRAY : TJPF_RGB,
                      TJFLAG_STOPONWARNING) != 0) {
        // The message lives in the handle, so it is copied before tjDestroy.
        d.error = tjGetErrorStr2(tj);
    } else {
        d.ok = true;
    }
    tjDestroy(tj);
    return d;
}

// The source on the 8-bit scale, unrounded (a 12-bit sample / 16).
inline std::vector<double> toScale8(const Image& im) {
    std::vector<double> out(im.data.size());
    // Keeps what to8 rounds away: 2056 stays 128.5, and 4095 becomes 255.9375, slightly above the
    // 8-bit maximum.
    for (size_t i = 0; i < out.size(); ++i) out[i] = im.bits == 8 ? im.data[i] : (im.data[i] & 4095) / 16.0;
    return out;
}

// Needs a non-empty a and at least as many samples in b. T is double for the unrounded source, so
// rounding done by an encoder counts as error.
template <class T>
inline double psnr(const std::vector<uint8_t>& a, const std::vector<T>& b) {
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        se += d * d;
    }
    const double mse = se / double(a.size());
    // Identical images would divide by zero, so they score a fixed 99 dB. A mean squared error of
    // 1 gives about 48.1 dB.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

inline int tjSubsampling(uint32_t jpegFmt) {
    switch (jpegFmt) {
        case ORVA_JPEG_444: return TJSAMP_444;
        case ORVA_JPEG_422: return TJSAMP_422;
        case ORVA_JPEG_420: return TJSAMP_420;
        default: return TJSAMP_GRAY;
    }
}

// libjpeg-turbo's own encode of the same 8-bit pixels.
inline std::vector<uint8_t> tjEncode(const std::vector<uint8_t>& px, uint32_t w, uint32_t h, uint32_t channels,
                                     uint32_t jpegFmt, int quality) {
    tjhandle tj = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    // The null buffer makes TurboJPEG allocate the output itself, so it has to be released with
    // tjFree once the bytes are copied. A failed compression returns an empty vector.
    const int rc = tjCompress2(tj, px.data(), int(w), 0, int(h), channels == 1 ? TJPF_GRAY : TJPF_RGB, &buf, &size,
                               tjSubsampling(jpegFmt), quality, 0);
    std::vector<uint8_t> out;
    if (rc == 0) out.assign(buf, buf + size);
    tjFree(buf);
    tjDestroy(tj);
    return out;
}

// ------------------------------------------------ libjpeg coefficient reader

struct StrictError {
    // Has to stay the first member: libjpeg hands back a pointer to mgr, and strictExit casts it
    // to the whole structure.
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};
// libjpeg requires that error_exit does not return to it, hence the longjmp to the setjmp in
// readCoefficients. The text is formatted before the jump, while cinfo is still intact.
inline void strictExit(j_common_ptr cinfo) {
    StrictError* e = reinterpret_cast<StrictError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    longjmp(e->jump, 1);
}
inline void strictMessage(j_common_ptr cinfo, int level) {
    // libjpeg marks warnings with level -1 and trace messages with 0 and up; the latter are
    // dropped.
    if (level < 0) strictExit(cinfo);  // warnings are failures
}

// Quantised coefficients of every block of every component, natural order,
// blocks of the MCU-padded component in raster order.
struct Coefficients {
    bool ok = false;
    std::string error;
    // Indexed as comp[c][(by * blocksWide[c] + bx) * 64 + k], the same layout that
    // referenceCoefficients produces.
    std::vector<std::vector<int16_t>> comp;
    std::vector<uint32_t> blocksWide, blocksHigh;
};

inline Coefficients readCoefficients(const std::vector<uint8_t>& file) {
    Coefficients out;
    jpeg_decompress_struct cinfo;
    StrictError err;
    // jpeg_std_error fills in every handler, so the two replacements must follow it. All of this
    // precedes jpeg_create_decompress, which can already report errors.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = strictExit;
    err.mgr.emit_message = strictMessage;
    if (setjmp(err.jump)) {
        out.error = err.message;
        jpeg_destroy_decompress(&cinfo);
        return out;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Entropy-decodes the whole file but neither dequantises nor transforms, so the values are the
    // ones the encoder wrote.
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
    for (int ci = 0; ci < cinfo.num_components; ++ci) {
        jpeg_component_info* comp = &cinfo.comp_info[ci];
        const uint32_t hs = comp->h_samp_factor, vs = comp->v_samp_factor;
        // Rounds up to whole MCUs, since width_in_blocks leaves out padding blocks. A 129-pixel
        // 4:2:0 luma row has 17 blocks and is stored as 18.
        const uint32_t bw = (comp->width_in_blocks + hs - 1) / hs * hs;
        const uint32_t bh = (comp->height_in_blocks + vs - 1) / vs * vs;
        std::vector<int16_t> v(size_t(bw) * bh * 64);
        for (uint32_t by = 0; by < bh; ++by) {
            // Fetches one block row, read-only. The pointer is good only until the next access, so
            // the row is copied at once.
            JBLOCKARRAY row = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), arrays[ci], by,
                                                               1, FALSE);
            for (uint32_t bx = 0; bx < bw; ++bx)
                for (int k = 0; k < 64; ++k) v[(size_t(by) * bw + bx) * 64 + k] = row[0][bx][k];
        }
        out.comp.push_back(std::move(v));
        out.blocksWide.push_back(bw);
        out.blocksHigh.push_back(bh);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Reached only without an error or warning, as either jumps back to the setjmp branch.
    out.ok = true;
    return out;
}

// Every test starts from a clean device and must leave no allocation behind.
class JpegEncoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        gpurt::control::reset();
        (void)gpurt::getLastError();
        // Counted after the reset and before the test body; TearDown compares with these numbers
        // once the body's surfaces and encoders have been destroyed.
        allocs_ = gpurt::control::liveDeviceAllocations();
        pinned_ = gpurt::control::livePinnedBlocks();
    }
    void TearDown() override {
        gpurt::control::reset();
        (void)gpurt::getLastError();
        EXPECT_EQ(gpurt::control::liveDeviceAllocations(), allocs_);
        EXPECT_EQ(gpurt::control::livePinnedBlocks(), pinned_);
    }

private:
    size_t allocs_ = 0, pinned_ = 0;
};

// An encoder for a surface, destroyed with the object.
struct Encoder {
    // Must be declared before status: members are initialised in declaration order, and the create
    // call in status's initialiser writes the handle here. The other way round, nullptr would
    // overwrite it.
    orvaJpegEncoderHandle_t h = nullptr;
    orvaStatus_t status;
    Encoder(Surface& s) : status(orvaJpegEncoderCreate(&h, s.buf.maxWidth, s.buf.maxHeight, s.handle())) {}
    // A handle still null after a failed create is skipped. EXPECT is used because a fatal
    // assertion cannot be used in a destructor.
    ~Encoder() {
        if (h) {
            EXPECT_EQ(orvaJpegEncoderDestroy(h), ORVA_OK);
        }
    }
};

}  // namespace jpegtest
