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

#include <cstdint>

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
