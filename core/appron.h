// Bordered copies: an image copied into a larger buffer whose border (apron)
// holds the mirrored image, the edge pixel not repeated (so a Bayer image
// keeps its phase across the border).  Formats 0..4; apron a in 1..15;
// offset (x, y) in 0..1 shifts the image by one column or row.
//
// Buffer geometry: image column 0 at buffer column X = x + a, row 0 at row
// Y = y + a; the buffer holds W = x + 2a + width columns and H = y + 2a +
// height rows (the caller allocates it).  After the copy every position
// holds the image mirrored about its nearest edge on both axes.  An image
// smaller than the border needs is mirrored repeatedly; nothing outside the
// source image and the W x H buffer is ever read or written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

inline uint64_t packAppronOffset(uint32_t x, uint32_t y) { return uint64_t(x) | (uint64_t(y) << 32); }

// Queues the bordered copy on the per-thread stream.  An apron outside 1..15
// or a format above 4 raises 14 before any work.
int copyWithAppron(uint32_t format, const void* src, uint32_t srcPitch, void* buffer, uint32_t bufferPitch,
                   uint32_t width, uint32_t height, uint32_t apron, uint64_t offsetXY);

// The image and its mirrored rows (columns X .. X + width - 1 of all H rows).
// (X, Y) are the buffer column and row of image pixel (0, 0), packed like
// offsetXY.  A null source means the image is already in the buffer.
int copyWithOffsetMirrored(uint32_t format, void* buffer, uint32_t bufferPitch, const void* src, uint32_t srcPitch,
                           uint32_t apron, uint64_t bufferXY, uint32_t width, uint32_t height);

// 8-bit rows in one kernel ("GPUCopyWithOffset").
int launchCopyWithOffset(uint32_t format, void* buffer, uint32_t bufferPitch, const void* src, uint32_t srcPitch,
                         uint32_t apron, uint64_t bufferXY, uint32_t width, uint32_t height);

// The border columns of all H rows ("GPUFillAppron").  Formats above 4
// return at once.
int launchFillAppron(uint32_t format, void* buffer, uint32_t bufferPitch, uint32_t W, uint32_t H, uint32_t apron,
                     uint32_t x);

// Index inside an axis of n >= 1 samples for a position p relative to its
// first sample, mirrored about the edges without repeating them: a single
// mirror for borders that fit the image, repeated mirrors otherwise.
inline int64_t appronMirror(int64_t p, int64_t n) {
    if (n == 1) return 0;
    while (p < 0 || p >= n) p = p < 0 ? -p : 2 * n - 2 - p;
    return p;
}

// The bordered buffer that copyWithAppron would fill, read straight from the
// image by a neighbourhood kernel instead: a kernel whose reads lie inside
// the image takes them from the image rows (at), the others fetch the rows
// they need, mirrored as the bordered copy mirrors them.  Positions outside
// W x H read as 0.  Nothing outside the image is read.
template <class T>
struct MirroredImage {
    const T* image = nullptr;
    uint64_t pitch = 0;             // elements
    int64_t width = 0, height = 0;  // of the image, at least 1 each
    int64_t X = 0, Y = 0;           // bordered column and row of image pixel (0, 0)
    int64_t W = 0, H = 0;           // bordered extent

    bool columnsInside(int64_t c0, int64_t c1) const { return c0 >= X && c1 <= X + width; }
    bool rowInside(int64_t r) const { return r >= Y && r < Y + height; }
    // Columns [c0, c1) of rows [r0, r1) all inside the image.
    bool inside(int64_t c0, int64_t c1, int64_t r0, int64_t r1) const {
        return columnsInside(c0, c1) && r0 >= Y && r1 <= Y + height;
    }
    // Bordered position (c, r) inside the image.
    const T* at(int64_t c, int64_t r) const { return image + uint64_t(r - Y) * pitch + uint64_t(c - X); }
    // An address near bordered position (c, r), for prefetches only.
    const void* near(int64_t c, int64_t r) const {
        const int64_t y = r < Y ? 0 : (r >= Y + height ? height - 1 : r - Y);
        const int64_t x = c < X ? 0 : (c >= X + width ? width - 1 : c - X);
        return image + uint64_t(y) * pitch + uint64_t(x);
    }
    // Bordered row r, columns [c0, c0 + n), into out.
    template <class U>
    void fetch(int64_t r, int64_t c0, int64_t n, U* out) const {
        const int64_t c1 = c0 + n;
        if (r < 0 || r >= H) {
            for (int64_t i = 0; i < n; ++i) out[i] = U(0);
            return;
        }
        const T* row = image + uint64_t(appronMirror(r - Y, height)) * pitch;
        // Spans: outside the buffer, its left border, the image, its right
        // border, outside again.
        const int64_t e0 = std::clamp<int64_t>(0, c0, c1), e1 = std::clamp<int64_t>(X, c0, c1);
        const int64_t e2 = std::clamp<int64_t>(X + width, c0, c1), e3 = std::clamp<int64_t>(W, c0, c1);
        for (int64_t c = c0; c < e0; ++c) out[c - c0] = U(0);
        for (int64_t c = e0; c < e1; ++c) out[c - c0] = U(row[appronMirror(c - X, width)]);
        if constexpr (std::is_same_v<U, T>) {
            if (e2 > e1) std::memcpy(out + (e1 - c0), row + (e1 - X), sizeof(T) * size_t(e2 - e1));
        } else {
            for (int64_t c = e1; c < e2; ++c) out[c - c0] = U(row[c - X]);
        }
        for (int64_t c = e2; c < e3; ++c) out[c - c0] = U(row[appronMirror(c - X, width)]);
        for (int64_t c = e3; c < c1; ++c) out[c - c0] = U(0);
    }
};
