// Gaussian sharpen: the 3 x 3 weights and the kernels of 8-bit gray and RGB8.
#pragma once

#include <cstdint>

struct SharpenWeights {
    float centre;  // (0, 0)
    float edge;    // the four horizontal and vertical neighbours
    float corner;  // the four diagonal neighbours
};

// Weights of a (2 ceil(radius) + 1)-wide window of a Gaussian of sigma: the
// neighbours negative and proportional to the Gaussian, the centre positive,
// all nine summing to 1.
SharpenWeights computeSharpenCoefficients(int radius, double sigma);

// Rows a thread of the colour kernel covers (4, 8 or 16), from the number of
// waves of 9 blocks a multiprocessor.
uint32_t sharpenRowsPerThread(uint32_t width, uint32_t height, uint32_t multiProcessorCount);

// One output sample from the three rows' left, centre and right samples.
float sharpenSample(const SharpenWeights& w, const float a[3], const float m[3], const float b[3]);

// Launches the kernel of format 0 or 5 (label "GPUSharpenImage"); pitches
// in bytes.  Every pixel inside the width is computed from pixels inside
// the image, the image's edge pixels standing in for their missing
// neighbours; nothing past the width is read or written.
void GPUSharpenImage(uint32_t format, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t srcPitch,
                     uint32_t dstPitch, uint32_t height, uint32_t multiProcessorCount, const SharpenWeights& w);
