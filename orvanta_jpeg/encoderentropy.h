// Entropy-coding stage of the JPEG encoder: run-length tokens, Huffman codes
// with byte stuffing, the scan of the segment lengths and the concatenation
// of the restart intervals into one stream.
#pragma once

#include <cstdint>

#include "gpurt/gpurt.h"
#include "jpegtables.h"

// Bytes of one block's slot in the segment area: a block codes into at most
// 1660 bits (DC: 11-bit code + 11 bits; 63 AC: 16-bit code + 10 bits), i.e.
// 208 bytes, and stuffing can at most double them.
constexpr uint32_t kJpegSegmentBytesPerBlock = 416;

// Token: bit 31 DC, bit 30 luminance, bits 16..19 zero run, bits 0..15 value (s16).
constexpr uint32_t kTokenDc = 1u << 31;
constexpr uint32_t kTokenLuma = 1u << 30;

// RleBalancedKernel; a launch error raises 13 (Rle, 82).  A format above 3 launches nothing.
void launchRle(uint32_t jpegFmt, const int16_t* coefficients, const int16_t* dcCoefficients, uint32_t blocks,
               uint32_t groupBlocks, uint32_t* tokens, uint32_t* tokenCounts);

// HuffmanAndStuffingKernel: the tokens of group g (slotWords words from
// g x slotWords) are coded into the segment area at g x segmentSlotBytes; the
// byte count replaces the token count in lengths[g].
void launchHuffmanAndStuffing(const uint32_t* tokens, uint32_t* lengths, uint32_t groups, uint32_t slotWords,
                              uint8_t* segments, uint32_t segmentSlotBytes, const HuffmanDcAcDenseTables_t* tables);

// Exclusive prefix sums of lengths into offsets; the total goes to *total and
// to the page-locked *hostTotal, after which event is recorded.
void launchGlobalScan(const uint32_t* lengths, uint32_t n, uint32_t* offsets, uint32_t* chunkSums,
                      uint32_t* total, uint32_t* hostTotal, gpurt::Event event);

// The scan, then ConcatBytestreamKernel: segment, FF D0+(g mod 8), ..., last segment, FF D9.
void launchConcatBytestream(const uint8_t* segments, const uint32_t* lengths, uint32_t groups,
                            uint32_t segmentSlotBytes, uint32_t* offsets, uint32_t* chunkSums, uint8_t* output,
                            uint32_t* total, uint32_t* hostTotal, gpurt::Event event);
