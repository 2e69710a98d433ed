/* Data import and export: frames from host or device memory into device
   surfaces and back; and the source multiplexer (orva_mux.h).  The handles
   of these objects are the objects themselves; every call checks that its
   handle is a live object of its kind (else ORVA_INVALID_HANDLE). */
#ifndef ORVANTA_ORVA_TRANSFER_H
#define ORVANTA_ORVA_TRANSFER_H

#include "orva_base.h"
#include "orva_transfer_types.h"
#include "orva_mux.h"

ORVA_EXTERN_C_BEGIN

/* ------------------------------------------------------------ import */

/**
 * Creates an importer and its destination surface.  Formats and the
 * surface they arrive in: ORVA_I8 .. ORVA_I16 and ORVA_RGB8 unchanged;
 * ORVA_BGR8 and ORVA_BGRX8 as ORVA_RGB8; interleaved ORVA_RGB12 and
 * ORVA_RGB16 as the planar ORVA_RGB12_PLANAR and ORVA_RGB16_PLANAR.
 * Allocates device memory; does not wait for the device.
 *
 * @param handle receives the importer
 * @param surfaceFmt format of the images the application passes to Copy
 * @param maxWidth largest image width in pixels, 0..65535
 * @param maxHeight largest image height in pixels, 0..65535
 * @param dstBuffer receives the destination surface, owned by the importer
 * (valid until its Destroy)
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when handle or dstBuffer is NULL;
 * ORVA_INVALID_SIZE for a maximum size above 65535;
 * ORVA_UNSUPPORTED_SURFACE for formats 10 to 14 and unknown codes;
 * ORVA_INSUFFICIENT_DEVICE_MEMORY when the allocation fails.
 */
ORVA_API orvaStatus_t orvaImportFromHostCreate(orvaImportFromHostHandle_t* handle,
                                               orvaSurfaceFormat_t surfaceFmt, unsigned maxWidth,
                                               unsigned maxHeight,
                                               orvaDeviceSurfaceBufferHandle_t* dstBuffer);
/**
 * Queues the copy of one image from host memory into the destination
 * surface (and its conversion) on the calling thread's stream, and sets the
 * surface's current size.  Does not wait for the device unless interface
 * synchronisation is on: src must stay unchanged until the work has run
 * (until a wait for the device or an export to the host).
 *
 * @param src first byte of the image in host memory (not owned)
 * @param width width in pixels, at most the maximum width
 * @param height as width, for the height
 * @param pitch bytes from one row of src to the next, at least width times
 * the bytes of a pixel of the Create format
 *
 * @return ORVA_OK; ORVA_INVALID_SIZE when width or height exceeds the
 * maximum; ORVA_EXECUTION_FAILURE when the copy cannot be queued (pitch too
 * small, src NULL); ORVA_INTERNAL_ERROR when a conversion kernel cannot be
 * launched.
 */
ORVA_API orvaStatus_t orvaImportFromHostCopy(orvaImportFromHostHandle_t handle, const void* src,
                                             unsigned width, unsigned pitch, unsigned height);
/**
 * Writes the device memory the importer allocated, in bytes, to
 * *allocatedGpuSize.  Not traced.  ORVA_INVALID_VALUE when allocatedGpuSize
 * is NULL.
 */
ORVA_API orvaStatus_t orvaImportFromHostGetAllocatedGpuMemorySize(orvaImportFromHostHandle_t handle,
                                                                  unsigned* allocatedGpuSize);
/**
 * Destroys the importer with its destination surface and device memory.
 * Does not wait for the device: no queued work may still use them.
 * ORVA_INTERNAL_ERROR when the device memory could not be freed (the
 * importer is gone all the same).
 */
ORVA_API orvaStatus_t orvaImportFromHostDestroy(orvaImportFromHostHandle_t handle);

/**
 * As orvaImportFromHostCreate, for images in device memory.
 */
ORVA_API orvaStatus_t orvaImportFromDeviceCreate(orvaImportFromDeviceHandle_t* handle,
                                                 orvaSurfaceFormat_t surfaceFmt, unsigned maxWidth,
                                                 unsigned maxHeight,
                                                 orvaDeviceSurfaceBufferHandle_t* dstBuffer);
/**
 * As orvaImportFromHostCopy, from device memory (src a device address,
 * for example another component's memory or the application's own).  The
 * whole image must lie inside one device allocation, else
 * ORVA_EXECUTION_FAILURE.
 */
ORVA_API orvaStatus_t orvaImportFromDeviceCopy(orvaImportFromDeviceHandle_t handle, const void* src,
                                               unsigned width, unsigned pitch, unsigned height);
/** As orvaImportFromHostGetAllocatedGpuMemorySize. */
ORVA_API orvaStatus_t orvaImportFromDeviceGetAllocatedGpuMemorySize(
    orvaImportFromDeviceHandle_t handle, unsigned* allocatedGpuSize);
/** As orvaImportFromHostDestroy. */
ORVA_API orvaStatus_t orvaImportFromDeviceDestroy(orvaImportFromDeviceHandle_t handle);

/* ------------------------------------------------------------ export */

/**
 * Creates an exporter of a device surface.  The source is attached, not
 * owned: it must stay valid while the exporter uses it.  Planar RGB
 * (ORVA_RGB12_PLANAR, ORVA_RGB16_PLANAR) is delivered as interleaved
 * ORVA_RGB12 and ORVA_RGB16; the other accepted formats (0 to 8) as they
 * are.  Allocates device memory for RGB8 and planar sources; does not wait.
 *
 * @param handle receives the exporter
 * @param surfaceFmt receives the format of the data Copy delivers
 * @param srcBuffer the surface to export
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when a pointer is NULL;
 * ORVA_UNSUPPORTED_SURFACE for sources of formats 9 to 12;
 * ORVA_INVALID_SIZE for a source above 65535 pixels in width or height;
 * ORVA_INSUFFICIENT_DEVICE_MEMORY when the allocation fails.
 */
ORVA_API orvaStatus_t orvaExportToHostCreate(orvaExportToHostHandle_t* handle,
                                             orvaSurfaceFormat_t* surfaceFmt,
                                             orvaDeviceSurfaceBufferHandle_t srcBuffer);
/**
 * Attaches another source surface of the same format and maximum size.
 * ORVA_INVALID_VALUE when srcBuffer is NULL; ORVA_INVALID_SIZE when its
 * maximum width or height differs; ORVA_UNSUPPORTED_SURFACE when its format
 * differs.  Does not wait for the device.
 */
ORVA_API orvaStatus_t orvaExportToHostChangeSrcBuffer(orvaExportToHostHandle_t handle,
                                                      orvaDeviceSurfaceBufferHandle_t srcBuffer);
/**
 * Copies the source's current image to host memory and waits for the
 * device: it returns with the data in dst, and with all work queued before
 * it on the calling thread's stream done.
 *
 * @param dst host buffer of at least pitch x height bytes (not owned)
 * @param width must equal the source's current width
 * @param height as width, for the height
 * @param pitch bytes from one row of dst to the next, at least width times
 * the bytes of a pixel of the delivered format
 * @param parameters NULL, or a record whose convert ORVA_EXPORT_CONVERT_BGR
 * delivers an RGB8 source in B, G, R order (the source is not changed;
 * other sources ignore it)
 *
 * @return ORVA_OK; ORVA_INVALID_SIZE when width or height differs from the
 * source's current size; ORVA_EXECUTION_FAILURE when the copy fails (pitch
 * too small, dst NULL) or when work queued before it failed on the device;
 * ORVA_INTERNAL_ERROR when a conversion kernel cannot be launched.
 */
ORVA_API orvaStatus_t orvaExportToHostCopy(orvaExportToHostHandle_t handle, void* dst,
                                           unsigned width, unsigned pitch, unsigned height,
                                           const orvaExportParameters_t* parameters);
/** As orvaImportFromHostGetAllocatedGpuMemorySize. */
ORVA_API orvaStatus_t orvaExportToHostGetAllocatedGpuMemorySize(orvaExportToHostHandle_t handle,
                                                                unsigned* allocatedGpuSize);
/**
 * Destroys the exporter and its device memory (not the source).  Does not
 * wait for the device.  ORVA_INTERNAL_ERROR when the device memory could
 * not be freed (the exporter is gone all the same).
 */
ORVA_API orvaStatus_t orvaExportToHostDestroy(orvaExportToHostHandle_t handle);

/** As orvaExportToHostCreate, for copies into device memory. */
ORVA_API orvaStatus_t orvaExportToDeviceCreate(orvaExportToDeviceHandle_t* handle,
                                               orvaSurfaceFormat_t* surfaceFmt,
                                               orvaDeviceSurfaceBufferHandle_t srcBuffer);
/** As orvaExportToHostChangeSrcBuffer. */
ORVA_API orvaStatus_t orvaExportToDeviceChangeSrcBuffer(orvaExportToDeviceHandle_t handle,
                                                        orvaDeviceSurfaceBufferHandle_t srcBuffer);
/**
 * As orvaExportToHostCopy, into device memory (dst a device address; the
 * whole image must lie inside one device allocation), but only queued on
 * the calling thread's stream: it does not wait for the device unless
 * interface synchronisation is on.
 */
ORVA_API orvaStatus_t orvaExportToDeviceCopy(orvaExportToDeviceHandle_t handle, void* dst,
                                             unsigned width, unsigned pitch, unsigned height,
                                             const orvaExportParameters_t* parameters);
/** As orvaImportFromHostGetAllocatedGpuMemorySize. */
ORVA_API orvaStatus_t orvaExportToDeviceGetAllocatedGpuMemorySize(orvaExportToDeviceHandle_t handle,
                                                                  unsigned* allocatedGpuSize);
/** As orvaExportToHostDestroy. */
ORVA_API orvaStatus_t orvaExportToDeviceDestroy(orvaExportToDeviceHandle_t handle);

ORVA_EXTERN_C_END

#endif
