/* JPEG encoder (and decoder) of device surfaces: baseline entropy-coded data
   with restart markers.  The application writes the marker segments of the
   file from the information record an encode fills in. */
#ifndef ORVANTA_ORVA_JPEG_H
#define ORVANTA_ORVA_JPEG_H

#include "orva_base.h"
#include "orva_jpeg_types.h"

ORVA_EXTERN_C_BEGIN

/* Block capacity of an encoder of the given maximum size (64-bit arithmetic). */
#define ORVA_JPEG_ENCODER_MAX_BLOCKS(maxWidth, maxHeight)                                    \
    (3ull * ((((maxWidth) < 16u ? 16ull : (unsigned long long)(maxWidth)) + 7ull) / 8ull) * \
     ((((maxHeight) < 16u ? 16ull : (unsigned long long)(maxHeight)) + 7ull) / 8ull))

/* Largest stream (bytestreamSize) an encoder of the given maximum size ever
   produces, at any quality, table, JPEG format and current size: 416 bytes a
   block (the longest codes of the standard tables, every byte stuffed) plus
   two marker bytes per restart interval of 30 blocks.  The synchronous
   encodes copy bytestreamSize bytes to h_Bytestream: a buffer of this size
   is always enough. */
#define ORVA_JPEG_MAX_BYTESTREAM_SIZE(maxWidth, maxHeight)            \
    (416ull * ORVA_JPEG_ENCODER_MAX_BLOCKS(maxWidth, maxHeight) +     \
     2ull * ((ORVA_JPEG_ENCODER_MAX_BLOCKS(maxWidth, maxHeight) + 29ull) / 30ull))

/* Encoder.  Source formats: ORVA_I8, ORVA_I12 (gray), ORVA_RGB8 and
   ORVA_RGB12_PLANAR; maxWidth and maxHeight must equal the source surface's
   maximum size and lie in 1..65535.  12-bit sources are coded as 8-bit
   baseline data (their top 8 bits, with rounding). */
ORVA_API orvaStatus_t orvaJpegEncoderCreate(orvaJpegEncoderHandle_t* handle, uint32_t maxWidth, uint32_t maxHeight,
                                            orvaDeviceSurfaceBufferHandle_t srcBuffer);
ORVA_API orvaStatus_t orvaJpegEncoderChangeSrcBuffer(orvaJpegEncoderHandle_t handle,
                                                     orvaDeviceSurfaceBufferHandle_t srcBuffer);
/* Encodes the source's current image (quality 1..100; others are clamped). */
ORVA_API orvaStatus_t orvaJpegEncode(orvaJpegEncoderHandle_t handle, uint32_t quality, orvaJfifInfo_t* info);
/* As orvaJpegEncode; d_Bytestream points into the encoder's memory, valid until the
   next encode on the handle; read it after the calling thread's stream has completed. */
ORVA_API orvaStatus_t orvaJpegEncodeAsync(orvaJpegEncoderHandle_t handle, uint32_t quality,
                                          orvaJfifInfoAsync_t* info);
/* The caller's tables (table 0 luminance, table 1 chrominance; 0 entries become 1). */
ORVA_API orvaStatus_t orvaJpegEncodeWithQuantTable(orvaJpegEncoderHandle_t handle, orvaJpegQuantState_t* quantState,
                                                   orvaJfifInfo_t* info);
ORVA_API orvaStatus_t orvaJpegEncodeAsyncWithQuantTable(orvaJpegEncoderHandle_t handle,
                                                        orvaJpegQuantState_t* quantState, orvaJfifInfoAsync_t* info);
ORVA_API orvaStatus_t orvaJpegEncoderGetAllocatedGpuMemorySize(orvaJpegEncoderHandle_t handle, uint32_t* bytes);
ORVA_API orvaStatus_t orvaJpegEncoderDestroy(orvaJpegEncoderHandle_t handle);

/* Decoder.  Destination formats: ORVA_I8 (gray streams only) and ORVA_RGB8,
   ORVA_CrCbY8, ORVA_YCbCr8 and format 12 (R, G, B as three 32-bit words a
   pixel), which take colour streams (jpegFmt 1..3) only: a grayscale stream
   on a colour decoder is refused with ORVA_UNAPPLICABLE_OPERATION.
   maxWidth and maxHeight lie in 64..65535.  With checkBytestream set, corrupt
   entropy-coded data is reported as ORVA_BITSTREAM_CORRUPT; without it the
   decode completes with whatever the data yields.  Any bytes are safe. */
ORVA_API orvaStatus_t orvaJpegDecoderCreate(orvaJpegDecoderHandle_t* handle, orvaSurfaceFormat_t surfaceFmt,
                                            uint32_t maxWidth, uint32_t maxHeight, bool checkBytestream,
                                            orvaDeviceSurfaceBufferHandle_t* dstBuffer);
/* Decodes the entropy-coded data of info (as parsed from a baseline file:
   the bytes after SOS up to and including EOI) into the destination surface.
   The record is only read.  Restart interval 0 or above 1024: the stream is
   re-cut into segments on the host first. */
ORVA_API orvaStatus_t orvaJpegDecode(orvaJpegDecoderHandle_t handle, orvaJfifInfo_t* info);
ORVA_API orvaStatus_t orvaJpegDecoderGetAllocatedGpuMemorySize(orvaJpegDecoderHandle_t handle, uint32_t* bytes);
ORVA_API orvaStatus_t orvaJpegDecoderDestroy(orvaJpegDecoderHandle_t handle);

ORVA_EXTERN_C_END

#endif
