// Kernels of the data-transfer objects: the R/B swap of 3-byte pixels, the
// BGRX packer and the merger of three 16-bit planes.  Pitches are in bytes;
// the kernels address whole 32-bit words.
#pragma once

#include <cstdint>

// R and B of every 3-byte pixel; source and destination may be the same.
// Label "GPUColorChannelReplace".  The format is not examined.
int launchColorChannelReplace(uint32_t format, const void* src, uint32_t srcPitch, void* dst,
                              uint32_t dstPitch, uint32_t width, uint32_t height);
// 4-byte B, G, R, X pixels to 3-byte R, G, B (format 9 only, else 14).
// Label "GPUBGRXPacker".
int launchBGRXPacker(uint32_t format, const void* src, uint32_t srcPitch, void* dst,
                     uint32_t dstPitch, uint32_t width, uint32_t height);
// Three planes of 16-bit samples to interleaved R, G, B of format 7 or 8
// (else 14).  Label "Color Channel Merger".
int launchColorChannelMerge(uint32_t format, void* dst, uint32_t dstPitch, const void* plane0,
                            const void* plane1, const void* plane2, uint32_t srcPitch,
                            uint32_t width, uint32_t height);
