/* JPEG encoder (and decoder) of device surfaces: baseline entropy-coded data
   with restart markers.  The application writes the marker segments of the
   file (SOI, DQT, SOF0, DHT, DRI, SOS) from the information record an encode
   fills in, then the entropy-coded data, which ends with EOI; for a decode
   it parses them into the record.  Both are components with the life cycle
   Create, process, Destroy; every call checks that its handle is a live
   component of its kind (else ORVA_INVALID_HANDLE). */
#ifndef ORVANTA_ORVA_JPEG_H
#define ORVANTA_ORVA_JPEG_H

#include "orva_base.h"
#include "orva_jpeg_types.h"

ORVA_EXTERN_C_BEGIN

/** Block capacity of an encoder of the given maximum size (64-bit arithmetic). */
#define ORVA_JPEG_ENCODER_MAX_BLOCKS(maxWidth, maxHeight)                                    \
    (3ull * ((((maxWidth) < 16u ? 16ull : (unsigned long long)(maxWidth)) + 7ull) / 8ull) * \
     ((((maxHeight) < 16u ? 16ull : (unsigned long long)(maxHeight)) + 7ull) / 8ull))

/** Largest stream (bytestreamSize) an encoder of the given maximum size ever
   produces, at any quality, table, JPEG format and current size: 416 bytes a
   block (the longest codes of the standard tables, every byte stuffed) plus
   two marker bytes per restart interval of 30 blocks.  The synchronous
   encodes copy bytestreamSize bytes to h_Bytestream: a buffer of this size
   is always enough. */
#define ORVA_JPEG_MAX_BYTESTREAM_SIZE(maxWidth, maxHeight)            \
    (416ull * ORVA_JPEG_ENCODER_MAX_BLOCKS(maxWidth, maxHeight) +     \
     2ull * ((ORVA_JPEG_ENCODER_MAX_BLOCKS(maxWidth, maxHeight) + 29ull) / 30ull))

/**
 * Creates a JPEG encoder of a source surface (attached, not owned: it must
 * stay valid while the encoder uses it).  Source formats: ORVA_I8, ORVA_I12
 * (gray), ORVA_RGB8 and ORVA_RGB12_PLANAR.  12-bit sources are coded as
 * 8-bit baseline data (their top 8 bits, with rounding).  Allocates device
 * and page-locked host memory; does not wait for the device.
 *
 * @param handle receives the encoder
 * @param maxWidth must equal the source surface's maximum width
 * and lie in 1..65535
 * @param maxHeight as maxWidth, for the height
 * @param srcBuffer the source surface
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when handle or srcBuffer is NULL, for
 * another source format, or a maximum size that differs from the source's;
 * ORVA_INVALID_SIZE for a maximum size of 0 or above 65535;
 * ORVA_INSUFFICIENT_DEVICE_MEMORY or ORVA_INSUFFICIENT_HOST_MEMORY when an
 * allocation fails; ORVA_EXECUTION_FAILURE when the device runtime cannot
 * create its event.
 */
ORVA_API orvaStatus_t orvaJpegEncoderCreate(orvaJpegEncoderHandle_t* handle, uint32_t maxWidth, uint32_t maxHeight,
                                            orvaDeviceSurfaceBufferHandle_t srcBuffer);
/**
 * Attaches another source surface of the same format and maximum size.
 * ORVA_INVALID_VALUE when srcBuffer is NULL; ORVA_INVALID_SIZE when its
 * maximum size differs; ORVA_UNSUPPORTED_SURFACE when its format differs.
 * Does not wait for the device.
 */
ORVA_API orvaStatus_t orvaJpegEncoderChangeSrcBuffer(orvaJpegEncoderHandle_t handle,
                                                     orvaDeviceSurfaceBufferHandle_t srcBuffer);
/**
 * Encodes the source's current image with the standard (Annex K) tables
 * scaled for the quality, and waits for the device: it returns with the
 * stream in h_Bytestream.
 *
 * @param quality 1..100 (others are clamped); the tables are scaled as
 * libjpeg scales them
 * @param info read: jpegMode (0), jpegFmt (ORVA_JPEG_GRAYSCALE for a gray
 * source, ORVA_JPEG_444 .. ORVA_JPEG_420 for a colour source), h_Bytestream
 * (the caller's buffer, at least ORVA_JPEG_MAX_BYTESTREAM_SIZE of the
 * encoder's maximum size).  Written: bytestreamSize, height, width,
 * bitsPerChannel (8), quantTables (0 luminance, 1 to 3 chrominance),
 * huffmanTables (the standard tables), the selector words (component 0
 * tables 0, components 1 and 2 tables 1), componentOrder and
 * restartInterval (see orvaJpegFormat_t).  The data has a restart marker
 * after every interval and ends with EOI.
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when info or h_Bytestream is NULL, for
 * a jpegMode other than 0, a jpegFmt above 3 or one that does not match the
 * source's channels; ORVA_INVALID_SIZE when the source's current size is 0;
 * ORVA_EXECUTION_FAILURE when a copy or the wait fails;
 * ORVA_INTERNAL_ERROR when a kernel cannot be launched.
 */
ORVA_API orvaStatus_t orvaJpegEncode(orvaJpegEncoderHandle_t handle, uint32_t quality, orvaJfifInfo_t* info);
/**
 * As orvaJpegEncode, but the stream stays in device memory: d_Bytestream
 * receives its address inside the encoder's memory, valid until the next
 * encode on the handle or its Destroy; read it after the calling thread's
 * stream has completed the work.  Still waits until the stream's size is
 * known (bytestreamSize is written before it returns).
 */
ORVA_API orvaStatus_t orvaJpegEncodeAsync(orvaJpegEncoderHandle_t handle, uint32_t quality,
                                          orvaJfifInfoAsync_t* info);
/**
 * As orvaJpegEncode, with the caller's quantisation tables instead of a
 * quality: table 0 for luminance, table 1 for all chrominance; entries of 0
 * become 1.  The record is read during the call only; info->quantTables
 * receives the tables used (zigzag order).  ORVA_INVALID_VALUE also when
 * quantState is NULL.
 */
ORVA_API orvaStatus_t orvaJpegEncodeWithQuantTable(orvaJpegEncoderHandle_t handle, orvaJpegQuantState_t* quantState,
                                                   orvaJfifInfo_t* info);
/** As orvaJpegEncodeWithQuantTable, returning the stream as orvaJpegEncodeAsync does. */
ORVA_API orvaStatus_t orvaJpegEncodeAsyncWithQuantTable(orvaJpegEncoderHandle_t handle,
                                                        orvaJpegQuantState_t* quantState, orvaJfifInfoAsync_t* info);
/**
 * Writes the device memory the encoder allocated, in bytes, to *bytes.  Not
 * traced.  ORVA_INVALID_VALUE when bytes is NULL.
 */
ORVA_API orvaStatus_t orvaJpegEncoderGetAllocatedGpuMemorySize(orvaJpegEncoderHandle_t handle, uint32_t* bytes);
/**
 * Destroys the encoder and its memory (not the source); a stream returned by
 * an asynchronous encode is gone with it.  Does not wait for the device.
 * ORVA_INTERNAL_ERROR when the memory could not be freed (the encoder is
 * gone all the same).
 */
ORVA_API orvaStatus_t orvaJpegEncoderDestroy(orvaJpegEncoderHandle_t handle);

/**
 * Creates a JPEG decoder and its destination surface.  Destination formats:
 * ORVA_I8 (gray streams only) and ORVA_RGB8, ORVA_CrCbY8 (bytes Y, Cb, Cr),
 * ORVA_YCbCr8 (bytes Cr, Cb, Y) and ORVA_RGB32F (R, G, B as three 32-bit
 * words a pixel, values 0..255), which take colour streams (jpegFmt 1..3)
 * only.  RGB is the JFIF (BT.601 full range) conversion.  Allocates device and page-locked host memory
 * and decodes two small built-in images (one for ORVA_I8) to prepare its
 * tables, waiting for the device.
 *
 * @param handle receives the decoder
 * @param surfaceFmt the destination format
 * @param maxWidth largest image, 64..65535
 * @param maxHeight as maxWidth, for the height
 * @param checkBytestream true: corrupt entropy-coded data is reported as
 * ORVA_BITSTREAM_CORRUPT (each decode then waits for the device once more);
 * false: the decode completes with whatever the data yields.  Any bytes are
 * safe either way.
 * @param dstBuffer receives the destination surface, owned by the decoder
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when handle or dstBuffer is NULL;
 * ORVA_UNSUPPORTED_SURFACE for another format; ORVA_INVALID_SIZE for a
 * maximum size out of range; ORVA_INSUFFICIENT_DEVICE_MEMORY or
 * ORVA_INSUFFICIENT_HOST_MEMORY when an allocation fails.
 */
ORVA_API orvaStatus_t orvaJpegDecoderCreate(orvaJpegDecoderHandle_t* handle, orvaSurfaceFormat_t surfaceFmt,
                                            uint32_t maxWidth, uint32_t maxHeight, bool checkBytestream,
                                            orvaDeviceSurfaceBufferHandle_t* dstBuffer);
/**
 * Decodes the entropy-coded data of one baseline image into the destination
 * surface, sets the surface's current size to the image's and waits for the
 * device: it returns with the image decoded.
 *
 * @param info read only (during the call): jpegFmt, width, height (1 up to
 * the maximum size), h_Bytestream and bytestreamSize (the bytes after SOS up
 * to and including EOI), quantTables (zigzag order), huffmanTables (DC 0,
 * DC 1, AC 0, AC 1), the selector words, componentOrder and restartInterval
 * (MCUs between restart markers; 0 or above 1024: the stream is re-cut into
 * segments on the host first).  jpegMode and bitsPerChannel are not read.
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when info or h_Bytestream is NULL, for
 * a jpegFmt above 3 or a selector or component order out of range;
 * ORVA_UNAPPLICABLE_OPERATION for a gray stream on a colour decoder or a
 * colour stream on the gray one; ORVA_INVALID_SIZE for a width, height or
 * bytestreamSize of 0 or beyond the decoder's maximum;
 * ORVA_INVALID_TABLE for an invalid Huffman table; ORVA_BITSTREAM_CORRUPT
 * for corrupt data met while re-cutting the stream, or anywhere with
 * checkBytestream; ORVA_EXECUTION_FAILURE when a copy or the wait fails;
 * ORVA_INTERNAL_ERROR when a kernel cannot be launched.
 */
ORVA_API orvaStatus_t orvaJpegDecode(orvaJpegDecoderHandle_t handle, orvaJfifInfo_t* info);
/**
 * Writes the device memory the decoder allocated, in bytes, to *bytes.  Not
 * traced.  ORVA_INVALID_VALUE when bytes is NULL.
 */
ORVA_API orvaStatus_t orvaJpegDecoderGetAllocatedGpuMemorySize(orvaJpegDecoderHandle_t handle, uint32_t* bytes);
/**
 * Destroys the decoder with its destination surface and memory.  Does not
 * wait for the device.  ORVA_INTERNAL_ERROR when the memory could not be
 * freed (the decoder is gone all the same).
 */
ORVA_API orvaStatus_t orvaJpegDecoderDestroy(orvaJpegDecoderHandle_t handle);

ORVA_EXTERN_C_END

#endif
