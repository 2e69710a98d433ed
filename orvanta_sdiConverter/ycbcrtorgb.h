// Launchers of the YCbCr (and RGBA) to RGB kernels of the SDI imports.
// Pitches are in bytes; each launcher checks its code, launches on the
// per-thread stream and checks the launch; failures are exceptions.
#pragma once

#include <cstdint>

int launchYCbCr422ToRgb(uint32_t code, const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch,
                        uint32_t width, uint32_t height);

int launchRgbaImport(uint32_t code, const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch,
                     uint32_t width, uint32_t height);

int launchYCbCr444ToRgb(uint32_t code, const void* y, uint32_t yPitch, const void* cb, const void* cr,
                        uint32_t chromaPitch, void* dst, uint32_t dstPitch, uint32_t width, uint32_t height);

int launchYCbCr444ToRgb16(uint32_t code, uint32_t containerBits, const void* y, uint32_t yPitch, const void* cb,
                          const void* cr, uint32_t chromaPitch, void* r, void* g, void* b, uint32_t dstPitch,
                          uint32_t width, uint32_t height);

// 4:2:0 launchers. chromaWidth (samples in a chroma row: columns of a planar
// chroma plane, Cb and Cr samples together of an interleaved one) and
// chromaHeight give the chroma samples present; reads of pixels beyond them
// use the last present column and row.
int launchYCbCr420ToRgb16(uint32_t code, uint32_t containerBits, const void* y, uint32_t yPitch, const void* second,
                          const void* third, uint32_t chromaPitch, void* r, void* g, void* b, uint32_t dstPitch,
                          uint32_t width, uint32_t height, uint32_t chromaWidth, uint32_t chromaHeight);

int launchYCbCr420ToRgb(uint32_t code, void* dst, uint32_t dstPitch, const void* y, uint32_t yPitch,
                        const void* second, const void* third, uint32_t chromaPitch, uint32_t width,
                        uint32_t height, uint32_t chromaWidth, uint32_t chromaHeight);
