#ifndef ORVANTA_ORVA_CORE_H
#define ORVANTA_ORVA_CORE_H

#include "orva_base.h"
#include "orva_trace.h"

ORVA_EXTERN_C_BEGIN

/* One CUDA device as listed by orvaGetDevices (288 bytes). */
typedef struct {
    char name[256];       /*   0: zero-terminated device name */
    int32_t major;        /* 256: compute capability */
    int32_t minor;        /* 260 */
    int32_t integrated;   /* 264 */
    int32_t reserved0;    /* 268 */
    int32_t pciDeviceID;  /* 272 */
    int32_t reserved1;    /* 276 */
    uint64_t totalGlobalMem; /* 280: device memory in bytes */
} orvaDeviceProperty_t;

/* Opaque GPU timer. */
typedef struct orvaGpuTimer* orvaGpuTimerHandle_t;

/* Selects the device of the lowest set bit of deviceMask for the calling
   thread and checks it. */
ORVA_API orvaStatus_t orvaInit(uint32_t deviceMask, bool openGLInterop);
/* Lists the devices: *devices receives an array of *count records that the
   caller frees with free(). */
ORVA_API orvaStatus_t orvaGetDevices(orvaDeviceProperty_t** devices, int* count);
/* Every processing call waits for the device before it returns. */
ORVA_API orvaStatus_t orvaEnableInterfaceSynchronization(bool enable);
/* Every kernel launch waits for the device before its error check. */
ORVA_API orvaStatus_t orvaEnableKernelTrace(bool enable);
/* The handle through which orvanta_denoise shares the switches and trace. */
ORVA_API orvaStatus_t orvaGetSdkParametersHandle(void** handle);
/* Page-locked host memory. */
ORVA_API orvaStatus_t orvaMalloc(void** p, uint32_t bytes);
ORVA_API orvaStatus_t orvaFree(void* p);

/* GPU time between Start and Stop on the calling thread's stream. */
ORVA_API orvaStatus_t orvaGpuTimerCreate(orvaGpuTimerHandle_t* handle);
ORVA_API orvaStatus_t orvaGpuTimerStart(orvaGpuTimerHandle_t handle);
ORVA_API orvaStatus_t orvaGpuTimerStop(orvaGpuTimerHandle_t handle);
ORVA_API orvaStatus_t orvaGpuTimerGetTime(orvaGpuTimerHandle_t handle, float* milliseconds);
ORVA_API orvaStatus_t orvaGpuTimerDestroy(orvaGpuTimerHandle_t handle);

/* Sizes of a device surface as seen by the application (28 bytes). */
typedef struct {
    uint32_t surfaceFmt; /*  0 */
    uint32_t width;      /*  4: current */
    uint32_t height;     /*  8 */
    uint32_t pitch;      /* 12 */
    uint32_t maxWidth;   /* 16 */
    uint32_t maxHeight;  /* 20 */
    uint32_t maxPitch;   /* 24 */
} orvaDeviceSurfaceBufferInfo_t;

/* Fills info from the surface record (all zeros for a null surface);
   ORVA_INVALID_VALUE for a null info. */
ORVA_API orvaStatus_t orvaGetDeviceSurfaceBufferInfo(orvaDeviceSurfaceBufferHandle_t surface,
                                                     orvaDeviceSurfaceBufferInfo_t* info);

ORVA_EXTERN_C_END

#endif
