// Test side of the SDI converter: a float reference of the conversion
// formulas, the frame layouts of every code written out independently of the
// library, device and surface helpers, and a fixture that checks that no
// device memory is left behind.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "memspace.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta_sdk.h"
#include "common/orva_test_support.h"

namespace ref {

// ---------------------------------------------------------------- formulas

// Conversion type of a code: first of a triple BT.601 full range (1), second
// BT.601 limited (0), third BT.709 limited (2).
inline int typeOf(uint32_t code) { return code % 3 == 0 ? 1 : (code % 3 == 1 ? 0 : 2); }
inline bool tenBit(uint32_t code) { return (code >= 6 && code <= 11) || (code >= 21 && code <= 23); }

struct Rgb {
    float r, g, b;
};

// YCbCr to RGB, unrounded. bits 8 or 10 select the offsets only: both depths
// use the same scale factors.
inline Rgb toRgb(int type, int bits, float y, float cb, float cr) {
    const float oY = bits == 8 ? 16.0f : 64.0f, oC = bits == 8 ? 128.0f : 512.0f;
    const float cbp = cb - oC, crp = cr - oC;
    if (type == 1) return Rgb{y + 1.402f * crp, (y - 0.3441f * cbp) - 0.7141f * crp, y + 1.772f * cbp};
    const float yp = (y - oY) * 1.1644f;
    if (type == 0) return Rgb{yp + 1.596f * crp, (yp - 0.813f * crp) - 0.3918f * cbp, yp + 2.0172f * cbp};
    return Rgb{yp + 1.7927f * crp, (yp - 0.5329f * crp) - 0.2132f * cbp, yp + 2.1124f * cbp};
}

// trunc(x + 0.5) saturated to lo..hi (NaN gives lo).
inline int roundSat(float x, int hi) {
    const float v = x + 0.5f;
    if (!(v > 0.0f)) return 0;
    if (v >= float(hi)) return hi;
    return int(v);
}
inline int out8(float x) { return roundSat(x, 255); }
// 12-bit planar sample: the 10-bit result limited to 1023, times 4.
inline int out12(float x) {
    const int v = roundSat(x, 65535);
    return (v > 1023 ? 1023 : v) * 4;
}

inline float toY(int type, int bits, float r, float g, float b) {
    const float oY = bits == 8 ? 16.0f : 64.0f;
    if (type == 1) return (0.299f * r + 0.587f * g) + 0.114f * b;
    if (type == 0) return ((0.2568f * r + 0.5041f * g) + 0.0979f * b) + oY;
    return ((0.1826f * r + 0.6142f * g) + 0.0620f * b) + oY;
}
inline float toCb(int type, int bits, float r, float g, float b) {
    const float oC = bits == 8 ? 128.0f : 512.0f;
    if (type == 1) return ((-0.1687f * r - 0.3313f * g) + 0.5f * b) + oC;
    if (type == 0) return ((-0.1482f * r - 0.2910f * g) + 0.4392f * b) + oC;
    return ((-0.1006f * r - 0.3386f * g) + 0.4392f * b) + oC;
}
inline float toCr(int type, int bits, float r, float g, float b) {
    const float oC = bits == 8 ? 128.0f : 512.0f;
    if (type == 1) return ((0.5f * r - 0.4187f * g) - 0.0813f * b) + oC;
    if (type == 0) return ((0.4392f * r - 0.3678f * g) - 0.0714f * b) + oC;
    return ((0.4392f * r - 0.3989f * g) - 0.0403f * b) + oC;
}

inline int clampI(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Rounded output sample with the range clamps: limited 8 bits Y 16..235,
// chroma 16..240; limited 10 bits Y 64..940, chroma 64..960; full range 10
// bits at most 1023.
inline int finishY(int type, int bits, float y) {
    if (bits == 8) return type == 1 ? out8(y) : clampI(out8(y), 16, 235);
    const int v = roundSat(y, 65535);
    return type == 1 ? (v > 1023 ? 1023 : v) : clampI(v, 64, 940);
}
inline int finishC(int type, int bits, float c) {
    if (bits == 8) return type == 1 ? out8(c) : clampI(out8(c), 16, 240);
    const int v = roundSat(c, 65535);
    return type == 1 ? (v > 1023 ? 1023 : v) : clampI(v, 64, 960);
}

// ---------------------------------------------------------------- frames

// A YCbCr frame as sample arrays: Y w x h, chroma cw x ch (4:2:0: per 2 x 2
// block; 4:2:2: per pixel pair, ch = h; 4:4:4: per pixel).
struct Planes {
    uint32_t w = 0, h = 0, cw = 0, ch = 0;
    std::vector<int> y, cb, cr;
    int& Y(uint32_t x, uint32_t r) { return y[size_t(r) * w + x]; }
    int& Cb(uint32_t x, uint32_t r) { return cb[size_t(r) * cw + x]; }
    int& Cr(uint32_t x, uint32_t r) { return cr[size_t(r) * cw + x]; }
    int Y(uint32_t x, uint32_t r) const { return y[size_t(r) * w + x]; }
    int Cb(uint32_t x, uint32_t r) const { return cb[size_t(r) * cw + x]; }
    int Cr(uint32_t x, uint32_t r) const { return cr[size_t(r) * cw + x]; }
    void resize(uint32_t w_, uint32_t h_, uint32_t cw_, uint32_t ch_) {
        w = w_, h = h_, cw = cw_, ch = ch_;
        y.assign(size_t(w) * h, 0);
        cb.assign(size_t(cw) * ch, 0);
        cr.assign(size_t(cw) * ch, 0);
    }
};

enum class Kind { Yv12, Nv12, P010, Planar10, Cbycry, Crycby, P444, P444_10, Rgba };
inline Kind kindOf(uint32_t code) {
    static const Kind k[] = {Kind::Yv12, Kind::Nv12, Kind::P010, Kind::Planar10, Kind::Cbycry,
                             Kind::Crycby, Kind::P444, Kind::P444_10, Kind::Rgba};
    return k[code / 3];
}
inline bool is420(uint32_t code) { return code <= 11; }
inline bool semiPlanar(uint32_t code) { return code >= 3 && code <= 8; }
inline uint64_t r4(uint64_t v) { return (v + 3) / 4 * 4; }

// Where the planes of a one-buffer frame lie (bytes), and the chroma samples
// it carries.
struct Layout {
    uint64_t yPitch = 0, cPitch = 0, second = 0, third = 0, total = 0;
    uint32_t cw = 0, ch = 0;  // chroma units: samples (planar), pairs (semi-planar)
    uint32_t b = 1;           // bytes per sample
};

// One-buffer layout of an import frame: host frames are tightly packed with
// floor(w/2) x floor(h/2) chroma (4:2:0), device frames have 4-byte aligned
// pitches and ceil(w/2) x ceil(h/2) chroma.
inline Layout importLayout(uint32_t code, bool host, uint32_t w, uint32_t h) {
    Layout L;
    L.b = tenBit(code) ? 2 : 1;
    const uint64_t b = L.b;
    switch (kindOf(code)) {
    case Kind::Cbycry:
    case Kind::Crycby:
        L.yPitch = 2ull * w;
        L.total = L.yPitch * h;
        L.cw = w / 2, L.ch = h;
        return L;
    case Kind::Rgba:
        L.yPitch = 4ull * w;
        L.total = L.yPitch * h;
        return L;
    case Kind::P444:
    case Kind::P444_10:
        L.yPitch = L.cPitch = host ? b * w : r4(b * w);
        L.cw = w, L.ch = h;
        break;
    case Kind::Yv12:
    case Kind::Planar10:
        L.yPitch = host ? b * w : r4(b * w);
        L.cw = host ? w / 2 : (w + 1) / 2;
        L.ch = host ? h / 2 : (h + 1) / 2;
        L.cPitch = host ? b * L.cw : r4(b * L.cw);
        break;
    case Kind::Nv12:
    case Kind::P010:
        L.yPitch = host ? b * w : r4(b * w);
        L.cw = host ? w / 2 : (w + 1) / 2;  // pairs
        L.ch = host ? h / 2 : (h + 1) / 2;
        L.cPitch = host ? b * w : r4(b * 2 * L.cw);
        break;
    }
    L.second = L.yPitch * h;
    L.third = L.second + L.cPitch * L.ch;
    L.total = semiPlanar(code) ? L.third : L.third + L.cPitch * L.ch;
    return L;
}

// One-buffer layout of an export frame: export frames have even sizes, for
// which it is the import layout.
inline Layout exportLayout(uint32_t code, bool host, uint32_t w, uint32_t h) {
    return importLayout(code, host, w, h);
}

inline void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }

// A stored sample: 8 bits a byte; P010 and 10-bit 4:4:4 in bits 15..6; the
// 10-bit planar 4:2:0 codes in bits 9..0.
inline void putSample(uint8_t* p, uint32_t code, int v) {
    const Kind k = kindOf(code);
    if (k == Kind::P010 || k == Kind::P444_10)
        put16(p, uint32_t(v) << 6);
    else if (k == Kind::Planar10)
        put16(p, uint32_t(v));
    else
        *p = uint8_t(v);
}
inline int getSample(const uint8_t* p, uint32_t code) {
    const Kind k = kindOf(code);
    if (k == Kind::P010 || k == Kind::P444_10) return int(get16(p) >> 6);
    if (k == Kind::Planar10) return int(get16(p));
    return *p;
}

// Writes planes into a frame of layout L. YV12 is Y, Cr, Cb; the other
// planar codes Y, Cb, Cr; NV12 and P010 interleave Cb, Cr.
inline void writeFrame(uint32_t code, const Layout& L, const Planes& P, uint8_t* f) {
    const Kind k = kindOf(code);
    if (k == Kind::Cbycry || k == Kind::Crycby) {
        for (uint32_t r = 0; r < P.h; ++r)
            for (uint32_t i = 0; i < P.w / 2; ++i) {
                uint8_t* g = f + r * L.yPitch + 4 * i;
                const int c1 = k == Kind::Cbycry ? P.Cb(i, r) : P.Cr(i, r);
                const int c2 = k == Kind::Cbycry ? P.Cr(i, r) : P.Cb(i, r);
                g[0] = uint8_t(c1), g[1] = uint8_t(P.Y(2 * i, r)), g[2] = uint8_t(c2), g[3] = uint8_t(P.Y(2 * i + 1, r));
            }
        return;
    }
    const uint32_t b = L.b;
    for (uint32_t r = 0; r < P.h; ++r)
        for (uint32_t x = 0; x < P.w; ++x) putSample(f + r * L.yPitch + uint64_t(b) * x, code, P.Y(x, r));
    for (uint32_t r = 0; r < L.ch; ++r)
        for (uint32_t c = 0; c < L.cw; ++c) {
            if (semiPlanar(code)) {
                putSample(f + L.second + r * L.cPitch + uint64_t(2 * b) * c, code, P.Cb(c, r));
                putSample(f + L.second + r * L.cPitch + uint64_t(2 * b) * c + b, code, P.Cr(c, r));
            } else {
                const bool yv12 = k == Kind::Yv12;
                putSample(f + L.second + r * L.cPitch + uint64_t(b) * c, code, yv12 ? P.Cr(c, r) : P.Cb(c, r));
                putSample(f + L.third + r * L.cPitch + uint64_t(b) * c, code, yv12 ? P.Cb(c, r) : P.Cr(c, r));
            }
        }
}

// Reads planes (sized as L says) out of a frame of layout L.
inline Planes readFrame(uint32_t code, const Layout& L, uint32_t w, uint32_t h, const uint8_t* f) {
    Planes P;
    P.resize(w, h, L.cw, L.ch);
    const Kind k = kindOf(code);
    if (k == Kind::Cbycry || k == Kind::Crycby) {
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t i = 0; i < w / 2; ++i) {
                const uint8_t* g = f + r * L.yPitch + 4 * i;
                P.Cb(i, r) = k == Kind::Cbycry ? g[0] : g[2];
                P.Cr(i, r) = k == Kind::Cbycry ? g[2] : g[0];
                P.Y(2 * i, r) = g[1];
                P.Y(2 * i + 1, r) = g[3];
            }
        return P;
    }
    const uint32_t b = L.b;
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t x = 0; x < w; ++x) P.Y(x, r) = getSample(f + r * L.yPitch + uint64_t(b) * x, code);
    for (uint32_t r = 0; r < L.ch; ++r)
        for (uint32_t c = 0; c < L.cw; ++c) {
            if (semiPlanar(code)) {
                P.Cb(c, r) = getSample(f + L.second + r * L.cPitch + uint64_t(2 * b) * c, code);
                P.Cr(c, r) = getSample(f + L.second + r * L.cPitch + uint64_t(2 * b) * c + b, code);
            } else {
                const bool yv12 = k == Kind::Yv12;
                const int s2 = getSample(f + L.second + r * L.cPitch + uint64_t(b) * c, code);
                const int s3 = getSample(f + L.third + r * L.cPitch + uint64_t(b) * c, code);
                P.Cb(c, r) = yv12 ? s3 : s2;
                P.Cr(c, r) = yv12 ? s2 : s3;
            }
        }
    return P;
}

// Random samples of the code's depth (chroma sized as the layout carries).
inline Planes randomPlanes(uint32_t code, uint32_t w, uint32_t h, uint32_t cw, uint32_t ch, uint32_t seed) {
    Planes P;
    P.resize(w, h, cw, ch);
    std::mt19937 gen(seed);
    const int maxV = tenBit(code) ? 1023 : 255;
    std::uniform_int_distribution<int> d(0, maxV);
    for (auto& v : P.y) v = d(gen);
    for (auto& v : P.cb) v = d(gen);
    for (auto& v : P.cr) v = d(gen);
    return P;
}

// Expected RGB of pixel (x, y) of an imported frame: 8-bit values for RGB8,
// 12-bit planar values (0..4092) for the 10-bit codes. 4:2:0 chroma is that
// of the pixel's 2 x 2 block, clamped to the chroma present.
inline void expectedPixel(uint32_t code, const Planes& P, uint32_t x, uint32_t y, int out[3]) {
    if (kindOf(code) == Kind::Rgba) return;  // not a YCbCr code
    uint32_t cx = x, cy = y;
    if (is420(code)) {
        cx = std::min(x / 2, P.cw - 1);
        cy = std::min(y / 2, P.ch - 1);
    } else if (code <= 17) {
        cx = x / 2;
    }
    const int bits = tenBit(code) ? 10 : 8;
    const Rgb c = toRgb(typeOf(code), bits, float(P.Y(x, y)), float(P.Cb(cx, cy)), float(P.Cr(cx, cy)));
    if (bits == 8) {
        out[0] = out8(c.r), out[1] = out8(c.g), out[2] = out8(c.b);
    } else {
        out[0] = out12(c.r), out[1] = out12(c.g), out[2] = out12(c.b);
    }
}

// An RGB image: 8-bit or 16-bit samples per channel.
struct RgbImage {
    uint32_t w = 0, h = 0;
    std::vector<int> px;  // r, g, b per pixel
    int& at(uint32_t x, uint32_t y, int c) { return px[(size_t(y) * w + x) * 3 + c]; }
    int at(uint32_t x, uint32_t y, int c) const { return px[(size_t(y) * w + x) * 3 + c]; }
};
inline RgbImage randomRgb(uint32_t w, uint32_t h, int maxV, uint32_t seed) {
    RgbImage im;
    im.w = w, im.h = h;
    im.px.resize(size_t(w) * h * 3);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(0, maxV);
    for (auto& v : im.px) v = d(gen);
    return im;
}

// Expected planes of an export of image im (sourceBits: significant bits of
// its samples, reduced to 10 bits for the 10-bit codes).
inline Planes expectedExport(uint32_t code, const RgbImage& im, uint32_t sourceBits) {
    const int type = typeOf(code);
    const int bits = tenBit(code) ? 10 : 8;
    const int shift = bits == 10 ? int(sourceBits) - 10 : 0;
    auto px = [&](uint32_t x, uint32_t y, int c) { return float(im.at(x, y, c) >> shift); };
    Planes P;
    const uint32_t w = im.w, h = im.h;
    if (is420(code))
        P.resize(w, h, w / 2, h / 2);
    else if (code <= 17)
        P.resize(w, h, w / 2, h);
    else
        P.resize(w, h, w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) P.Y(x, y) = finishY(type, bits, toY(type, bits, px(x, y, 0), px(x, y, 1), px(x, y, 2)));
    for (uint32_t cy = 0; cy < P.ch; ++cy)
        for (uint32_t cx = 0; cx < P.cw; ++cx) {
            if (is420(code)) {
                float m[3];
                for (int c = 0; c < 3; ++c)
                    m[c] = (((px(2 * cx, 2 * cy, c) + px(2 * cx + 1, 2 * cy, c)) + px(2 * cx, 2 * cy + 1, c)) +
                            px(2 * cx + 1, 2 * cy + 1, c)) *
                           0.25f;
                P.Cb(cx, cy) = finishC(type, bits, toCb(type, bits, m[0], m[1], m[2]));
                P.Cr(cx, cy) = finishC(type, bits, toCr(type, bits, m[0], m[1], m[2]));
            } else if (code <= 17) {
                const uint32_t x0 = 2 * cx, x1 = x0 + 1;
                const float cbL = toCb(type, 8, px(x0, cy, 0), px(x0, cy, 1), px(x0, cy, 2));
                const float cbR = toCb(type, 8, px(x1, cy, 0), px(x1, cy, 1), px(x1, cy, 2));
                const float crL = toCr(type, 8, px(x0, cy, 0), px(x0, cy, 1), px(x0, cy, 2));
                const float crR = toCr(type, 8, px(x1, cy, 0), px(x1, cy, 1), px(x1, cy, 2));
                P.Cb(cx, cy) = finishC(type, 8, (cbL + cbR) * 0.5f);
                P.Cr(cx, cy) = finishC(type, 8, (crL + crR) * 0.5f);
            } else {
                P.Cb(cx, cy) = finishC(type, bits, toCb(type, bits, px(cx, cy, 0), px(cx, cy, 1), px(cx, cy, 2)));
                P.Cr(cx, cy) = finishC(type, bits, toCr(type, bits, px(cx, cy, 0), px(cx, cy, 1), px(cx, cy, 2)));
            }
        }
    return P;
}

}  // namespace ref

// ---------------------------------------------------------------- device helpers

// Device memory freed by the destructor.
struct DeviceMem {
    void* ptr = nullptr;
    size_t size = 0;
    explicit DeviceMem(size_t n, uint8_t fill = 0) : size(n) {
        EXPECT_EQ(gpurt::malloc(&ptr, n ? n : 1), gpurt::Success);
        std::vector<uint8_t> f(n ? n : 1, fill);
        EXPECT_EQ(gpurt::memcpy(ptr, f.data(), f.size(), gpurt::MemcpyHostToDevice), gpurt::Success);
    }
    DeviceMem(const std::vector<uint8_t>& host) : DeviceMem(host.size()) {
        EXPECT_EQ(gpurt::memcpy(ptr, host.data(), host.size(), gpurt::MemcpyHostToDevice), gpurt::Success);
    }
    DeviceMem(const DeviceMem&) = delete;
    DeviceMem& operator=(const DeviceMem&) = delete;
    ~DeviceMem() { gpurt::free(ptr); }
    uint8_t* bytes() const { return static_cast<uint8_t*>(ptr); }
    std::vector<uint8_t> read() const {
        std::vector<uint8_t> h(size);
        EXPECT_EQ(gpurt::memcpy(h.data(), ptr, size, gpurt::MemcpyDeviceToHost), gpurt::Success);
        return h;
    }
};

using orvatest::readDevice;

// A surface with its own device memory, filled from an RGB image: RGB8
// (format 5) interleaved bytes, formats 13 and 14 three 16-bit planes.
struct TestSurface : orvatest::OwnedSurface {
    orvaDeviceSurfaceBuffer& s;
    TestSurface(uint32_t maxW, uint32_t maxH, uint32_t format) : OwnedSurface(format, maxW, maxH), s(surface) {}
    void fill(const ref::RgbImage& im) {
        s.setSize(im.w, im.h);
        if (s.surfaceFmt == 5) {
            std::vector<uint8_t> rows(size_t(s.pitch) * im.h, 0);
            for (uint32_t y = 0; y < im.h; ++y)
                for (uint32_t x = 0; x < im.w; ++x)
                    for (int c = 0; c < 3; ++c) rows[size_t(y) * s.pitch + 3 * x + c] = uint8_t(im.at(x, y, c));
            EXPECT_EQ(gpurt::memcpy(s.data(), rows.data(), rows.size(), gpurt::MemcpyHostToDevice), gpurt::Success);
        } else {
            uint8_t* planes[3] = {s.data(), s.plane1(), s.plane2()};
            for (int c = 0; c < 3; ++c) {
                std::vector<uint8_t> rows(size_t(s.pitch) * im.h, 0);
                for (uint32_t y = 0; y < im.h; ++y)
                    for (uint32_t x = 0; x < im.w; ++x) ref::put16(&rows[size_t(y) * s.pitch + 2 * x], uint32_t(im.at(x, y, c)));
                EXPECT_EQ(gpurt::memcpy(planes[c], rows.data(), rows.size(), gpurt::MemcpyHostToDevice),
                          gpurt::Success);
            }
        }
    }
};

// Pixel (x, y) channel c of an import's destination surface (RGB8 bytes or
// 12-bit planar samples).
struct SurfaceReader {
    uint32_t format, pitch, w, h;
    std::vector<uint8_t> p0, p1, p2;
    explicit SurfaceReader(const orvaDeviceSurfaceBuffer* s)
        : format(s->surfaceFmt), pitch(s->pitch), w(s->width), h(s->height) {
        const size_t n = size_t(s->pitch) * s->height;
        p0 = readDevice(s->data(), n);
        if (format == 13) {
            p1 = readDevice(s->plane1(), n);
            p2 = readDevice(s->plane2(), n);
        }
    }
    int at(uint32_t x, uint32_t y, int c) const {
        if (format == 5) return p0[size_t(y) * pitch + 3 * x + c];
        const std::vector<uint8_t>& p = c == 0 ? p0 : (c == 1 ? p1 : p2);
        return int(ref::get16(&p[size_t(y) * pitch + 2 * x]));
    }
};

using SdiTest = orvatest::DeviceTest;
using orvatest::TraceCapture;

