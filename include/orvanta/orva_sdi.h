/* SDI converter: video frames in SDI and video YCbCr layouts (and packed
   RGBA) to and from RGB device surfaces (codes: orva_sdi_types.h).

   One-buffer frames (Copy).  w x h pixels, b bytes a sample (2 for the
   10-bit codes, else 1); the planes follow each other in the order the code
   lists them.  From or to host memory rows are packed without padding; in
   device memory each plane's rows are r4(bytes) apart, r4 rounding up to a
   multiple of 4.
     4:4:4 planar   three planes of w x h samples
     4:2:0 planar   Y w x h, then two chroma planes of cw x ch samples
     4:2:0 semi     Y w x h, then one plane of ch rows of Cb, Cr pairs: w
                    samples a row in host memory, 2 x ceil(w/2) in device
                    memory
     4:2:2 packed   h rows of 2w bytes (host only)
     RGBA           h rows of 4w bytes
   cw x ch is floor(w/2) x floor(h/2) in host memory and ceil(w/2) x
   ceil(h/2) in device memory.

   The handles are component handles; every call checks that its handle is
   a live component of its kind (else ORVA_INVALID_HANDLE). */
#ifndef ORVANTA_ORVA_SDI_H
#define ORVANTA_ORVA_SDI_H

#include "orva_base.h"
#include "orva_sdi_types.h"

ORVA_EXTERN_C_BEGIN

/* ------------------------------------------------------------ import */

/**
 * Creates an SDI importer and its destination surface: planar 12-bit RGB
 * (ORVA_RGB12_PLANAR) for the 10-bit codes 6-11 and 21-23, ORVA_RGB8 for
 * the others.  Allocates device memory; does not wait for the device.
 *
 * @param handle receives the importer
 * @param sdiFmt layout of the frames, 0..24
 * @param maxWidth largest frame width in pixels, 0..65535 (even for the
 * 4:2:2 codes)
 * @param maxHeight largest frame height in pixels, 0..65535
 * @param dstBuffer receives the destination surface, owned by the importer
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when handle or dstBuffer is NULL;
 * ORVA_INVALID_FORMAT for a code above 24; ORVA_INVALID_SIZE for a maximum
 * size above 65535 or an odd maxWidth (4:2:2); ORVA_INSUFFICIENT_DEVICE_MEMORY
 * when the allocation fails.
 */
ORVA_API orvaStatus_t orvaSDIImportFromHostCreate(orvaSDIImportFromHostHandle_t* handle, orvaSDIFormat_t sdiFmt,
                                                  unsigned maxWidth, unsigned maxHeight,
                                                  orvaDeviceSurfaceBufferHandle_t* dstBuffer);
/**
 * Queues the copy of one frame from host memory and its conversion into the
 * destination surface on the calling thread's stream, and sets the surface's
 * current size.  Does not wait for the device unless interface
 * synchronisation is on: h_src must stay unchanged until the work has run.
 *
 * @param h_src the whole frame in the one-buffer layout (not owned)
 * @param width frame width in pixels, at most maxWidth (4:2:0: at least 2;
 * 4:2:2: even)
 * @param height frame height in pixels, at most maxHeight (4:2:0: at least 2)
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when h_src is NULL; ORVA_INVALID_SIZE
 * for a size out of range; ORVA_EXECUTION_FAILURE when a copy cannot be
 * queued; ORVA_INTERNAL_ERROR when a kernel cannot be launched.
 */
ORVA_API orvaStatus_t orvaSDIImportFromHostCopy(orvaSDIImportFromHostHandle_t handle, void* h_src, unsigned width,
                                                unsigned height);
/**
 * As orvaSDIImportFromHostCopy, with the planes anywhere in host memory, for
 * the planar and semi-planar codes (0-11, 18-23).  The frame size is that of
 * srcY; the descriptors must describe exactly the planes of such a frame:
 * srcU (and srcV) cw x ch chroma samples as in the one-buffer layout (for the
 * semi-planar codes srcU is the interleaved plane, as wide as in that
 * layout, and srcV is not read and may be NULL); each pitch at least b
 * bytes times the plane's width.
 * The descriptors are read during the call only.
 *
 * @return as orvaSDIImportFromHostCopy, and ORVA_INVALID_VALUE for a NULL
 * descriptor or data pointer; ORVA_INVALID_SIZE for a plane size or pitch
 * that does not fit; ORVA_INVALID_FORMAT for the 4:2:2 and RGBA codes.
 */
ORVA_API orvaStatus_t orvaSDIImportFromHostCopy3(orvaSDIImportFromHostHandle_t handle, orvaChannelDescriptor_t* srcY,
                                                 orvaChannelDescriptor_t* srcU, orvaChannelDescriptor_t* srcV);
/**
 * Writes the device memory the component allocated, in bytes, to
 * *allocatedGpuSize.  Not traced.  ORVA_INVALID_VALUE when allocatedGpuSize
 * is NULL.
 */
ORVA_API orvaStatus_t orvaSDIImportFromHostGetAllocatedGpuMemorySize(orvaSDIImportFromHostHandle_t handle,
                                                                     unsigned* allocatedGpuSize);
/**
 * Destroys the component with its surfaces and device memory.  Does not
 * wait for the device: no queued work may still use them.
 * ORVA_INTERNAL_ERROR when the device memory could not be freed (the
 * component is gone all the same).
 */
ORVA_API orvaStatus_t orvaSDIImportFromHostDestroy(orvaSDIImportFromHostHandle_t handle);

/**
 * As orvaSDIImportFromHostCreate, for frames in device memory.  The 4:2:2
 * codes are refused with ORVA_UNAPPLICABLE_OPERATION.  Only the destination
 * surface is allocated (the frame is read where it lies).
 */
ORVA_API orvaStatus_t orvaSDIImportFromDeviceCreate(orvaSDIImportFromDeviceHandle_t* handle, orvaSDIFormat_t sdiFmt,
                                                    unsigned maxWidth, unsigned maxHeight,
                                                    orvaDeviceSurfaceBufferHandle_t* dstBuffer);
/**
 * As orvaSDIImportFromHostCopy, from a frame in device memory (d_src, in the
 * device one-buffer layout).  The kernels read the frame where it lies: it
 * must stay unchanged until the work has run.
 */
ORVA_API orvaStatus_t orvaSDIImportFromDeviceCopy(orvaSDIImportFromDeviceHandle_t handle, void* d_src,
                                                  unsigned width, unsigned height);
/**
 * As orvaSDIImportFromHostCopy3, with planes in device memory, chroma of
 * ceil(w/2) x ceil(h/2) for 4:2:0, every pitch a multiple of 4 (else
 * ORVA_INVALID_VALUE) and, for the planar codes, equal pitches of srcU and
 * srcV (else ORVA_INVALID_VALUE).
 */
ORVA_API orvaStatus_t orvaSDIImportFromDeviceCopy3(orvaSDIImportFromDeviceHandle_t handle,
                                                   orvaChannelDescriptor_t* srcY, orvaChannelDescriptor_t* srcU,
                                                   orvaChannelDescriptor_t* srcV);
/** As orvaSDIImportFromHostGetAllocatedGpuMemorySize. */
ORVA_API orvaStatus_t orvaSDIImportFromDeviceGetAllocatedGpuMemorySize(orvaSDIImportFromDeviceHandle_t handle,
                                                                       unsigned* allocatedGpuSize);
/** As orvaSDIImportFromHostDestroy. */
ORVA_API orvaStatus_t orvaSDIImportFromDeviceDestroy(orvaSDIImportFromDeviceHandle_t handle);

/* ------------------------------------------------------------ export */

/**
 * Creates an SDI exporter of an RGB source surface (attached, not owned: it
 * must stay valid while the exporter uses it).  The 8-bit codes read
 * ORVA_RGB8 sources, the 10-bit codes planar ORVA_RGB12_PLANAR or
 * ORVA_RGB16_PLANAR.  Allocates device memory for host destinations; does
 * not wait for the device.
 *
 * @param handle receives the exporter
 * @param sdiFmt layout of the frames, 0..24
 * @param staticParameters read during the call.  For the YCbCr codes it may
 * be NULL: else *staticParameters is the number of significant bits of the
 * source samples (default the source format's; only read by the 10-bit
 * codes, 10 up to the format's bits).  For RGBA (24) it is required: 1
 * writes opaque alpha (255), any other value alpha 0.
 * @param maxWidth must equal the source's maximum width (even for
 * 4:2:0)
 * @param maxHeight as maxWidth, for the height
 * @param srcBuffer the source surface
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when handle or srcBuffer is NULL or
 * the significant bits are out of range; ORVA_INVALID_FORMAT for a code
 * above 24; ORVA_INVALID_SIZE for a maximum size that differs from the
 * source's, is above 65535 or is odd (4:2:0), and for a NULL
 * staticParameters with RGBA; ORVA_UNSUPPORTED_SURFACE for a source format
 * the code does not read; ORVA_INSUFFICIENT_DEVICE_MEMORY when the
 * allocation fails.
 */
ORVA_API orvaStatus_t orvaSDIExportToHostCreate(orvaSDIExportToHostHandle_t* handle, orvaSDIFormat_t sdiFmt,
                                                unsigned* staticParameters, unsigned maxWidth, unsigned maxHeight,
                                                orvaDeviceSurfaceBufferHandle_t srcBuffer);
/**
 * Attaches another source surface of the same format and maximum size.
 * ORVA_INVALID_VALUE when srcBuffer is NULL; ORVA_INVALID_SIZE when its
 * maximum size differs; ORVA_UNSUPPORTED_SURFACE when its format differs.
 * Does not wait for the device.
 */
ORVA_API orvaStatus_t orvaSDIExportToHostChangeSrcBuffer(orvaSDIExportToHostHandle_t handle,
                                                         orvaDeviceSurfaceBufferHandle_t srcBuffer);
/**
 * Converts the source's current image into one frame in host memory, in the
 * one-buffer layout, and waits for the device: it returns with the frame in
 * h_dst.
 *
 * @param h_dst host buffer large enough for the frame (not owned)
 * @param width receives the frame width (the source's current width)
 * @param height as width, for the height
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when a pointer is NULL;
 * ORVA_INVALID_SIZE for an odd source width or height (4:2:0 and 4:4:4) or
 * odd width (4:2:2); ORVA_EXECUTION_FAILURE when a copy fails or work queued
 * before it failed on the device; ORVA_INTERNAL_ERROR when a kernel cannot
 * be launched.
 */
ORVA_API orvaStatus_t orvaSDIExportToHostCopy(orvaSDIExportToHostHandle_t handle, void* h_dst, unsigned* width,
                                              unsigned* height);
/**
 * As orvaSDIExportToHostCopy, for the 4:4:4 codes (18-23) only, into three
 * planes: the call fills each descriptor's width and height (the source's
 * current size) and pitch (the bytes a row of the planes it writes, r4(b x
 * width)) and writes plane Y, Cb and Cr to their data pointers, each buffer
 * at least pitch x height bytes.
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE for a NULL descriptor or data pointer
 * (the sizes are filled all the same when the descriptors are not NULL);
 * ORVA_UNAPPLICABLE_OPERATION for the 4:2:0 codes; ORVA_INVALID_FORMAT for
 * the 4:2:2 and RGBA codes; ORVA_EXECUTION_FAILURE and ORVA_INTERNAL_ERROR
 * as for Copy.
 */
ORVA_API orvaStatus_t orvaSDIExportToHostCopy3(orvaSDIExportToHostHandle_t handle, orvaChannelDescriptor_t* dstY,
                                               orvaChannelDescriptor_t* dstU, orvaChannelDescriptor_t* dstV);
/** As orvaSDIImportFromHostGetAllocatedGpuMemorySize. */
ORVA_API orvaStatus_t orvaSDIExportToHostGetAllocatedGpuMemorySize(orvaSDIExportToHostHandle_t handle,
                                                                   unsigned* allocatedGpuSize);
/** Destroys the exporter and its device memory (not the source); as orvaSDIImportFromHostDestroy. */
ORVA_API orvaStatus_t orvaSDIExportToHostDestroy(orvaSDIExportToHostHandle_t handle);

/**
 * As orvaSDIExportToHostCreate, for frames written into device memory.  The
 * 4:2:2 codes are refused with ORVA_UNAPPLICABLE_OPERATION.
 */
ORVA_API orvaStatus_t orvaSDIExportToDeviceCreate(orvaSDIExportToDeviceHandle_t* handle, orvaSDIFormat_t sdiFmt,
                                                  unsigned* staticParameters, unsigned maxWidth, unsigned maxHeight,
                                                  orvaDeviceSurfaceBufferHandle_t srcBuffer);
/** As orvaSDIExportToHostChangeSrcBuffer. */
ORVA_API orvaStatus_t orvaSDIExportToDeviceChangeSrcBuffer(orvaSDIExportToDeviceHandle_t handle,
                                                           orvaDeviceSurfaceBufferHandle_t srcBuffer);
/**
 * As orvaSDIExportToHostCopy, into device memory (d_dst, the device
 * one-buffer layout), but only queued on the calling thread's stream: it
 * does not wait for the device unless interface synchronisation is on.
 */
ORVA_API orvaStatus_t orvaSDIExportToDeviceCopy(orvaSDIExportToDeviceHandle_t handle, void* d_dst, unsigned* width,
                                                unsigned* height);
/**
 * As orvaSDIExportToHostCopy3, into three device planes; the pitch filled in
 * is the source surface's pitch.  Does not wait for the device.
 */
ORVA_API orvaStatus_t orvaSDIExportToDeviceCopy3(orvaSDIExportToDeviceHandle_t handle,
                                                 orvaChannelDescriptor_t* dstY, orvaChannelDescriptor_t* dstU,
                                                 orvaChannelDescriptor_t* dstV);
/** As orvaSDIImportFromHostGetAllocatedGpuMemorySize. */
ORVA_API orvaStatus_t orvaSDIExportToDeviceGetAllocatedGpuMemorySize(orvaSDIExportToDeviceHandle_t handle,
                                                                     unsigned* allocatedGpuSize);
/** As orvaSDIExportToHostDestroy. */
ORVA_API orvaStatus_t orvaSDIExportToDeviceDestroy(orvaSDIExportToDeviceHandle_t handle);

ORVA_EXTERN_C_END

#endif
