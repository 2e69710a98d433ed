// Runs a debayer component on a host image: a gray source surface in its own
// device allocation, frames copied in and out with the runtime's 2D copies.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/orva_test_support.h"
#include "core/memspace.h"
#include "core/orvadevicesurfacebuffer.h"
#include "debayer_reference.h"
#include "gpurt/gpurt.h"
#include "orvanta_sdk.h"

namespace dbtest {

// The maximum size is fixed at construction, while upload sets the current size, so one surface
// can hold frames smaller than its maximum. The base class takes the format first, unlike this
// constructor.
struct SourceSurface : orvatest::OwnedSurface {
    SourceSurface(uint32_t maxW, uint32_t maxH, uint32_t format) : OwnedSurface(format, maxW, maxH) {}
    // Copies the image in and makes its size the surface's current size.
    void upload(const dbref::Image& m) {
        surface.setSize(uint32_t(m.w), uint32_t(m.h));
        const uint32_t b = surfaceBytesPerChannel(surface.surfaceFmt);
        std::vector<uint8_t> host(size_t(m.w) * m.h * b);
        // Samples are held as int and narrowed here to one or two bytes, so they must already fit
        // the format. The host rows are packed, and the 2D copy below spreads them to the
        // surface's pitch.
        for (size_t i = 0; i < m.v.size(); ++i) {
            if (b == 1) host[i] = uint8_t(m.v[i]);
            else {
                const uint16_t s = uint16_t(m.v[i]);
                std::memcpy(&host[2 * i], &s, 2);
            }
        }
        // ASSERT_EQ needs a function returning void, and a failure leaves only upload: the caller
        // carries on with the failure recorded.
        ASSERT_EQ(gpurt::Success, gpurt::memcpy2D(surface.data(), surface.pitch, host.data(), size_t(m.w) * b,
                                                  size_t(m.w) * b, size_t(m.h), gpurt::MemcpyHostToDevice));
    }
};

constexpr uint8_t kGuard = 0xA5;

// The whole destination memory (all planes) as bytes.
inline std::vector<uint8_t> readDestination(const orvaDeviceSurfaceBuffer* d) {
    // The size is the same imageBytes() that demosaic fills with the guard value, so padding and
    // unused rows come back as well.
    std::vector<uint8_t> bytes(d->imageBytes());
    EXPECT_EQ(gpurt::Success, gpurt::memcpy(bytes.data(), d->data(), bytes.size(), gpurt::MemcpyDeviceToHost));
    return bytes;
}

// RGB of the destination's current w x h image.
inline dbref::Rgb decode(const orvaDeviceSurfaceBuffer* d, const std::vector<uint8_t>& bytes) {
    const int w = int(d->width), h = int(d->height);
    dbref::Rgb o{dbref::Image(w, h), dbref::Image(w, h), dbref::Image(w, h)};
    dbref::Image* ch[3] = {&o.r, &o.g, &o.b};
    if (d->surfaceFmt == ORVA_RGB8) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) ch[c]->at(x, y) = bytes[size_t(y) * d->pitch + 3 * size_t(x) + c];
    } else {
        // Planes lie apart by the maximum size, not the current one: with a maxPitch of 256 and a
        // maxHeight of 4, plane 1 starts at byte 1024 even for a one-row image. Within a plane,
        // rows step by the current pitch.
        const size_t plane = size_t(d->maxPitch) * d->maxHeight;
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint16_t s;
                    // memcpy reads the 16-bit sample from a byte buffer without breaking alignment
                    // or aliasing rules.
                    std::memcpy(&s, &bytes[c * plane + size_t(y) * d->pitch + 2 * size_t(x)], 2);
                    ch[c]->at(x, y) = s;
                }
    }
    return o;
}

// Number of destination bytes outside the current image that lost the guard value.
inline size_t guardViolations(const orvaDeviceSurfaceBuffer* d, const std::vector<uint8_t>& bytes) {
    const bool planar = d->surfaceFmt != ORVA_RGB8;
    const size_t planeBytes = planar ? size_t(d->maxPitch) * d->maxHeight : bytes.size();
    const size_t rowBytes = planar ? 2 * size_t(d->width) : 3 * size_t(d->width);
    size_t bad = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The offset within a plane splits into row (o / pitch) and byte column (o % pitch). For a
        // planar image 3 wide and 2 high with a pitch of 16, a row has 6 image bytes: offset 21 is
        // row 1, column 5 and inside, offset 22 is padding. RGB8 counts as a single plane.
        const size_t o = i % planeBytes;
        const bool inside = o / d->pitch < d->height && o % d->pitch < rowBytes;
        if (!inside && bytes[i] != kGuard) ++bad;
    }
    return bad;
}

// After a failed Create, transform still holds its initial ORVA_OK and out stays empty; create
// tells that case apart.
struct Run {
    orvaStatus_t create = ORVA_OK, transform = ORVA_OK;
    dbref::Rgb out;
    size_t guardBad = 0;
};

// Demosaics image m (current size) with a component of the given maximum size.
inline Run demosaic(orvaDebayerType_t type, uint32_t format, int maxW, int maxH, int pattern, const dbref::Image& m) {
    Run r;
    SourceSurface src(uint32_t(maxW), uint32_t(maxH), format);
    src.upload(m);
    orvaDebayerHandle_t h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    r.create = orvaDebayerCreate(&h, type, uint32_t(maxW), uint32_t(maxH), &src.surface, &dst);
    if (r.create != ORVA_OK) return r;
    // The fill has to come after Create, which supplies dst, and before Transform, so that bytes
    // the kernels leave alone still hold the guard value.
    EXPECT_EQ(gpurt::Success, gpurt::memset(dst->data(), kGuard, dst->imageBytes()));
    r.transform = orvaDebayerTransform(h, orvaBayerPattern_t(pattern), uint32_t(m.w), uint32_t(m.h));
    // Waits for the device to finish before the destination is read.
    EXPECT_EQ(gpurt::Success, gpurt::deviceSynchronize());
    if (r.transform == ORVA_OK) {
        const std::vector<uint8_t> bytes = readDestination(dst);
        r.out = decode(dst, bytes);
        r.guardBad = guardViolations(dst, bytes);
    }
    // dst was handed out by Create, so it is read before the component is destroyed. This line is
    // also reached after a refused Transform.
    EXPECT_EQ(ORVA_OK, orvaDebayerDestroy(h));
    return r;
}

// The loops follow a's size, so b must be at least as large. The text in first describes the
// earliest difference in channel, row, column order and is left untouched when there is none.
inline size_t mismatches(const dbref::Rgb& a, const dbref::Rgb& b, std::string* first = nullptr) {
    size_t n = 0;
    const dbref::Image* A[3] = {&a.r, &a.g, &a.b};
    const dbref::Image* B[3] = {&b.r, &b.g, &b.b};
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < A[c]->h; ++y)
            for (int x = 0; x < A[c]->w; ++x)
                if (A[c]->at(x, y) != B[c]->at(x, y)) {
                    if (n == 0 && first)
                        *first = "channel " + std::to_string(c) + " at (" + std::to_string(x) + ", " +
                                 std::to_string(y) + "): " + std::to_string(A[c]->at(x, y)) + " vs " +
                                 std::to_string(B[c]->at(x, y));
                    ++n;
                }
    return n;
}

// The largest difference between two images, over the three channels.
inline int maxDiff(const dbref::Rgb& a, const dbref::Rgb& b) {
    // Samples are compared by index, so b needs at least as many as a; an empty a gives 0.
    int d = 0;
    const dbref::Image* A[3] = {&a.r, &a.g, &a.b};
    const dbref::Image* B[3] = {&b.r, &b.g, &b.b};
    for (int c = 0; c < 3; ++c)
        for (size_t i = 0; i < A[c]->v.size(); ++i) d = std::max(d, std::abs(A[c]->v[i] - B[c]->v[i]));
    return d;
}

}  // namespace dbtest
