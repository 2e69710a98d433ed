// Launchers of the look-up-table kernels.  Each checks its arguments,
// chooses the kernel from the filter type and the source format, queues it
// on the per-thread stream and checks the launch under its own name, which
// is also the source name of its failures.  Pointers are device addresses,
// pitches in bytes; planes 1 and 2 are null for surfaces that are not planar.
// Every launcher returns 0.
#pragma once

#include <cstdint>

#include "gpurt/gpurt.h"

// Types 2 to 7: 8-bit sources (gray or interleaved RGB8); the colour types
// find lutG and lutB 256 entries and 512 entries after table.
int GPULut(uint32_t srcFormat, uint32_t type, const uint8_t* src, uint32_t srcPitch, uint8_t* dst0, uint8_t* dst1,
           uint8_t* dst2, uint32_t dstPitch, uint32_t width, uint32_t height, const void* table);

// Types 9, 13 to 16, 18, 20, 21: 10- to 16-bit sources, 16-bit output, one
// table per plane (table0 where table1 or table2 is null).
int GPULut16(uint32_t srcFormat, uint32_t type, const uint8_t* src0, const uint8_t* src1, const uint8_t* src2,
             uint32_t srcPitch, uint8_t* dst0, uint8_t* dst1, uint8_t* dst2, uint32_t dstPitch, uint32_t width,
             uint32_t height, const uint16_t* table0, const uint16_t* table1, const uint16_t* table2);

// Types 11, 12, 22, 23: 12- and 16-bit sources, 8-bit gray or interleaved
// RGB8 output.
int GPULutTo8(uint32_t srcFormat, uint32_t type, const uint8_t* src0, const uint8_t* src1, const uint8_t* src2,
              uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width, uint32_t height,
              const uint8_t* table0, const uint8_t* table1, const uint8_t* table2);

// Types 25 and 26: 65536-entry tables read through texture objects; an
// object of value 0 is none and object 0 serves in its place.
int GPULut16Texture(uint32_t srcFormat, uint32_t type, const uint8_t* src0, const uint8_t* src1, const uint8_t* src2,
                    uint32_t srcPitch, uint8_t* dst0, uint8_t* dst1, uint8_t* dst2, uint32_t dstPitch, uint32_t width,
                    uint32_t height, const gpurt::TextureObject textures[3]);

// Types 8, 10, 17, 19, 24: one table per colour site of a Bayer frame;
// table holds lutR, lutG and lutB one after the other.
int GPULutBayer(uint32_t pattern, uint32_t type, const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch,
                uint32_t width, uint32_t height, const uint16_t* table);

// Type 27: the three 65536-entry site tables through texture objects.
int GPULutBayerTexture(uint32_t pattern, uint32_t type, const uint8_t* src, uint32_t srcPitch, uint8_t* dst,
                       uint32_t dstPitch, uint32_t width, uint32_t height, const gpurt::TextureObject textures[3]);
