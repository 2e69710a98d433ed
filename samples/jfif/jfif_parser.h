// A small JFIF parser: the marker segments of a baseline JPEG file read into
// the information record the Orvanta JPEG decoder takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "orvanta/orva_base.h"
#include "orvanta/orva_jpeg_types.h"

namespace jfif {

// Fills info from the file in data[0, size).  h_Bytestream points into data
// (the entropy-coded bytes after the SOS header, up to and including EOI, or
// to the end of the file when EOI is missing), so data must outlive info's use.
// quantSelectors holds the table of frame component k in byte k;
// dcSelectors, acSelectors and componentOrder are by scan component.
// Returns
//   ORVA_OK;
//   ORVA_INVALID_VALUE for null arguments;
//   ORVA_INVALID_FORMAT for a file that is not well-formed JPEG (no SOI,
//     truncated or inconsistent segments, undefined tables, no scan);
//   ORVA_UNSUPPORTED_FORMAT for JPEG the decoder does not take: progressive,
//     lossless, hierarchical or arithmetic-coded files, precision other than
//     8 bits, more than one scan, component counts other than 1 and 3 (four
//     components: CMYK or YCCK), three components in RGB rather than YCbCr
//     (no JFIF marker, and an Adobe marker with transform 0 or, without
//     one, component ids 'R', 'G', 'B'), sampling other than 4:4:4, 4:2:2
//     and 4:2:0 with a full-size first component, or Huffman table ids
//     above 1.
// message, when not null, receives a short reason for a refusal.
orvaStatus_t parseFile(const uint8_t* data, size_t size, orvaJfifInfo_t* info, std::string* message = nullptr);

}  // namespace jfif
