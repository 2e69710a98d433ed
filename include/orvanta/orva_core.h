/* Device selection, global switches, page-locked host memory, GPU timers
   and the sizes of a device surface.  None of these calls is traced. */
#ifndef ORVANTA_ORVA_CORE_H
#define ORVANTA_ORVA_CORE_H

#include "orva_base.h"
#include "orva_trace.h"

ORVA_EXTERN_C_BEGIN

/** One device as listed by orvaGetDevices (288 bytes). */
typedef struct {
    char name[256];       /**<   0: zero-terminated device name */
    int32_t major;        /**< 256: compute capability, major number */
    int32_t minor;        /**< 260: compute capability, minor number */
    int32_t integrated;   /**< 264: 1 for a device that shares the host's memory, else 0 */
    int32_t reserved0;    /**< 268: 0 */
    int32_t pciDeviceID;  /**< 272: PCI device number */
    int32_t reserved1;    /**< 276: 0 */
    uint64_t totalGlobalMem; /**< 280: device memory in bytes */
} orvaDeviceProperty_t;

/** Opaque GPU timer (orvaGpuTimerCreate). */
typedef struct orvaGpuTimer* orvaGpuTimerHandle_t;

/**
 * Selects a device for the calling thread and checks it.  Components work on
 * the device current on the thread that calls them (device 0 on a thread
 * that selected none), so call this on every thread that uses the library.
 * Does not wait for the device.
 *
 * @param deviceMask bit i selects device i; the lowest set bit wins (1 and 3
 * select device 0, 2 device 1)
 * @param openGLInterop true selects the device for OpenGL interoperability
 * (the page-locked memory probe is then skipped)
 *
 * @return ORVA_OK; ORVA_INVALID_DEVICE for a mask of 0, a device that does
 * not exist, or any failure of the device runtime while selecting it;
 * ORVA_INCOMPATIBLE_DEVICE for a compute capability below 3.0; 24 when the
 * driver is older than the runtime; ORVA_INSUFFICIENT_HOST_MEMORY when
 * page-locked host memory cannot be allocated (ORVA_INTERNAL_ERROR when it
 * cannot be freed).
 */
ORVA_API orvaStatus_t orvaInit(uint32_t deviceMask, bool openGLInterop);

/**
 * Lists the devices.  orvaInit is not needed first.
 *
 * @param devices receives an array of *count records, allocated with
 * malloc(); the caller frees it with free().  Not written on failure.
 * @param count receives the number of devices (written also when it is 0)
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when devices or count is NULL;
 * ORVA_INVALID_DEVICE when there is no device or the device runtime or the
 * host allocation fails.
 */
ORVA_API orvaStatus_t orvaGetDevices(orvaDeviceProperty_t** devices, int* count);

/**
 * Interface synchronisation, for the whole process (off at load): with it on,
 * every processing call of every component (Copy, Transform, Encode ...)
 * waits for the device before it returns, and a failed wait returns
 * ORVA_INTERNAL_ERROR.  Takes effect at the next processing call.
 *
 * @return ORVA_OK
 */
ORVA_API orvaStatus_t orvaEnableInterfaceSynchronization(bool enable);

/**
 * Kernel trace, for the whole process (off at load): with it on, every kernel
 * launch waits for the device before its error check, so that a kernel that
 * fails while running is reported (ORVA_INTERNAL_ERROR, traced under the
 * kernel's name) by the call that launched it.  Takes effect at the next
 * launch.
 *
 * @return ORVA_OK
 */
ORVA_API orvaStatus_t orvaEnableKernelTrace(bool enable);

/**
 * The record through which orvanta_denoise shares the two switches above and
 * the trace file of this library (orvaDenoiseLibraryInit).
 *
 * @param handle receives the record's address: owned by this library, valid
 * while it stays loaded
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when handle is NULL.
 */
ORVA_API orvaStatus_t orvaGetSdkParametersHandle(void** handle);

/**
 * Allocates page-locked host memory (faster copies to and from the device).
 *
 * @param p receives the address; free it with orvaFree
 * @param bytes size in bytes
 *
 * @return ORVA_OK; ORVA_INSUFFICIENT_HOST_MEMORY when the allocation fails
 * or p is NULL.
 */
ORVA_API orvaStatus_t orvaMalloc(void** p, uint32_t bytes);

/**
 * Frees memory from orvaMalloc.  Does not wait for the device: no queued copy
 * may still use the memory.
 *
 * @param p an address returned by orvaMalloc, or NULL (nothing is done)
 *
 * @return ORVA_OK; ORVA_INTERNAL_ERROR when p is not a live orvaMalloc
 * allocation.
 */
ORVA_API orvaStatus_t orvaFree(void* p);

/**
 * GPU timers measure the device time between orvaGpuTimerStart and
 * orvaGpuTimerStop, both recorded on the calling thread's stream, where the
 * components queue their work.
 *
 * orvaGpuTimerCreate: handle receives a new timer.  ORVA_INVALID_VALUE when
 * handle is NULL; ORVA_INTERNAL_ERROR when the device runtime cannot create
 * its events.
 */
ORVA_API orvaStatus_t orvaGpuTimerCreate(orvaGpuTimerHandle_t* handle);
/**
 * Marks the start in the calling thread's stream, after the work queued so
 * far.  Does not wait.  ORVA_INVALID_HANDLE for a handle that is not a live
 * timer; ORVA_INTERNAL_ERROR when the mark cannot be queued.
 */
ORVA_API orvaStatus_t orvaGpuTimerStart(orvaGpuTimerHandle_t handle);
/**
 * Marks the end, as orvaGpuTimerStart marks the start; the same statuses.
 * Call Start and Stop on the same thread: each marks its own thread's stream.
 */
ORVA_API orvaStatus_t orvaGpuTimerStop(orvaGpuTimerHandle_t handle);
/**
 * Waits until the stream has reached the stop mark and writes the time from
 * start to stop to *milliseconds.  ORVA_INVALID_HANDLE for a handle that is
 * not a live timer; ORVA_INVALID_VALUE when milliseconds is NULL;
 * ORVA_INTERNAL_ERROR when Start or Stop was never called or the wait fails.
 */
ORVA_API orvaStatus_t orvaGpuTimerGetTime(orvaGpuTimerHandle_t handle, float* milliseconds);
/**
 * Destroys a timer.  NULL: ORVA_OK, nothing done.  ORVA_INVALID_HANDLE for a
 * handle that is not a live timer; ORVA_INTERNAL_ERROR when the device
 * runtime fails to free its events (the timer stays valid and Destroy can
 * be repeated).
 */
ORVA_API orvaStatus_t orvaGpuTimerDestroy(orvaGpuTimerHandle_t handle);

/**
 * Sizes of a device surface as seen by the application (28 bytes).  Widths
 * and heights are in pixels, pitches in bytes (of one plane for the planar
 * formats); the maximum size is fixed when the surface is created, the
 * current size is that of the last image written into it.
 */
typedef struct {
    uint32_t surfaceFmt; /**<  0: orvaSurfaceFormat_t */
    uint32_t width;      /**<  4: current width, 0..maxWidth */
    uint32_t height;     /**<  8: current height, 0..maxHeight */
    uint32_t pitch;      /**< 12: pitch of a row of the current width */
    uint32_t maxWidth;   /**< 16 */
    uint32_t maxHeight;  /**< 20 */
    uint32_t maxPitch;   /**< 24: pitch of a row of maxWidth */
} orvaDeviceSurfaceBufferInfo_t;

/**
 * Reads the sizes of a surface.  Does not wait for the device: the current
 * size is set when a processing call is made, not when its work has run.
 *
 * @param surface a surface returned by a component's Create (not checked
 * further), or NULL, which gives all zeros
 * @param info receives the sizes
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when info is NULL.
 */
ORVA_API orvaStatus_t orvaGetDeviceSurfaceBufferInfo(orvaDeviceSurfaceBufferHandle_t surface,
                                                     orvaDeviceSurfaceBufferInfo_t* info);

ORVA_EXTERN_C_END

#endif
