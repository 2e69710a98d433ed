// Launchers of the RGB to YCbCr (and RGBA) kernels of the SDI exports.
// Pitches are in bytes; each launcher checks its code, launches on the
// per-thread stream and checks the launch; failures are exceptions.
#pragma once

#include <cstdint>

int launchRgbToYCbCr444(uint32_t code, uint32_t sourceBits, const void* src0, const void* src1, const void* src2,
                        uint32_t srcPitch, void* y, void* second, void* third, uint32_t dstPitch, uint32_t width,
                        uint32_t height);

int launchRgbaExport(uint32_t code, uint32_t alphaFlag, const void* src, uint32_t srcPitch, void* dst,
                     uint32_t dstPitch, uint32_t width, uint32_t height);

int launchRgbToYCbCr422(uint32_t code, const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch,
                        uint32_t width, uint32_t height);

// The 4:2:0 launchers bound chroma words by chromaPitch and chroma rows by
// ceil(height / 2).
int launchRgbToYCbCr420_16(uint32_t code, uint32_t sourceBits, const void* src0, const void* src1,
                           const void* src2, uint32_t srcPitch, void* y, uint32_t yPitch, void* second,
                           void* third, uint32_t chromaPitch, uint32_t width, uint32_t height);

int launchRgbToYCbCr420(uint32_t code, const void* src, uint32_t srcPitch, void* y, uint32_t yPitch, void* second,
                        void* third, uint32_t chromaPitch, uint32_t width, uint32_t height);
