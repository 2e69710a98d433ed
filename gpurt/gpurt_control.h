// Test-only control interface of gpurt: device configuration, fault
// injection and counters.  The product libraries never include this header.
#pragma once

#include "gpurt.h"

namespace gpurt::control {

// Back to the defaults: one device "gpurt emulated device", compute
// capability 7.5, 8 GiB, texture alignment 512, versions 10010, OpenGL available, no faults armed,
// no sticky error, counters of launches at 0.  Live allocations are kept.
void reset();

DeviceProp defaultProperties();
void setDeviceCount(int count);
void setDeviceProperties(int device, const DeviceProp& prop);
void setComputeCapability(int device, int major, int minor);
void setDriverVersion(int version);
void setRuntimeVersion(int version);
void setOpenGLAvailable(bool available);   // false: glSetGLDevice fails (ErrorNotSupported)
void setMemoryCapacity(size_t bytes);      // totalGlobalMem (the capacity) of every device
void setWorkerThreads(int threads);        // 0: all cores; 1: serial blocks

// Calls that can be made to fail.
enum class Call {
    GetDeviceCount, GetDevice, SetDevice, GetDeviceProperties, DriverGetVersion,
    RuntimeGetVersion, GLSetGLDevice, DeviceSynchronize, StreamSynchronize,
    Malloc, Free, HostAlloc, FreeHost, MemGetInfo,
    Memcpy,     // every 1D and 2D copy, synchronous or not
    Memset,
    EventCreate, EventRecord, EventSynchronize, EventElapsedTime, EventDestroy,
    CreateTextureObject, DestroyTextureObject,
    Malloc3DArray, FreeArray, Memcpy3D,
};
// The nth call of that kind from now (1 = the next one) fails with error
// and does nothing else; arming a kind again replaces its earlier arming,
// nth 0 disarms it.  HostAlloc covers mallocHost too.
void failCall(Call call, int nth, Error error);
// The next launch (of the given label only, when label is not null) fails
// at launch with error; nothing runs.
void failNextLaunch(Error error, const char* label = nullptr);
// The nth launch from now (1 = the next one, any label) fails at launch
// with error; nth 0 disarms.
void failLaunch(int nth, Error error);
// The next launch runs and then faults as an illegal memory access: a
// sticky ErrorIllegalAddress reported by the next synchronisation or call.
void faultNextKernel();

// Counters.
size_t liveDeviceAllocations();
size_t liveDeviceBytes();   // bytes as requested
size_t livePinnedBlocks();
unsigned long long launchCount();  // launches that ran since reset
unsigned long long callCount(Call call);  // calls of that kind made since reset
size_t liveTextureObjects();  // over linear memory and over arrays
size_t liveArrays();

// Linear texture filtering of the texture objects made from now on: weights
// rounded to 1/256 as the hardware's fixed point (true, the default) or in
// full float (false).
void setFixedPointFilterWeights(bool on);

}  // namespace gpurt::control
