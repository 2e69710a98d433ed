// gpurt: the device runtime used by the Orvanta libraries.
//
// Machines without a GPU run the libraries on this runtime: device memory,
// copies, streams, events and kernel launches are emulated on the host, and
// kernels (written in a grid/block/thread model) run across CPU cores.
// The calls follow the shape of the GPU runtime the components were designed
// for: cudaX becomes gpurt::x, with the runtime's error codes and texts.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace gpurt {

// Error codes (values and texts are the GPU runtime's published ones).
enum Error : int {
    Success = 0,
    ErrorInvalidValue = 1,
    ErrorMemoryAllocation = 2,
    ErrorInitializationError = 3,
    ErrorInvalidConfiguration = 9,
    ErrorInvalidPitchValue = 12,
    ErrorInvalidSymbol = 13,
    ErrorInvalidHostPointer = 16,
    ErrorInvalidDevicePointer = 17,
    ErrorInvalidTexture = 18,
    ErrorInvalidChannelDescriptor = 20,
    ErrorInvalidMemcpyDirection = 21,
    ErrorInsufficientDriver = 35,
    ErrorNoDevice = 100,
    ErrorInvalidDevice = 101,
    ErrorInvalidKernelImage = 200,
    ErrorInvalidResourceHandle = 400,
    ErrorNotReady = 600,
    ErrorIllegalAddress = 700,
    ErrorLaunchOutOfResources = 701,
    ErrorLaunchFailure = 719,
    ErrorNotSupported = 801,
    ErrorUnknown = 999,
};

const char* getErrorString(Error e);
const char* getErrorName(Error e);

// Per-thread last error: set by failing calls and launches; getLastError
// returns and clears it, peekAtLastError only returns it.  A fault inside a
// running kernel is sticky: every later call reports it until control::reset.
Error getLastError();
Error peekAtLastError();

// ---------------------------------------------------------------- devices
struct DeviceProp {
    char name[256];
    size_t totalGlobalMem;
    size_t sharedMemPerBlock;
    size_t sharedMemPerMultiprocessor;
    int major;
    int minor;
    int integrated;
    int pciDeviceID;
    int multiProcessorCount;
    int maxThreadsPerBlock;
    int warpSize;
    int maxThreadsPerMultiProcessor;
    size_t textureAlignment;  // device blocks start on this boundary (512)
    int maxTexture3D[3];      // largest 3D array extent (width, height, depth)
};

Error getDeviceCount(int* count);
Error getDevice(int* device);   // current device of the calling host thread
Error setDevice(int device);
Error getDeviceProperties(DeviceProp* prop, int device);
Error driverGetVersion(int* version);   // 10010 for 10.1
Error runtimeGetVersion(int* version);  // 10010 for 10.1
Error glSetGLDevice(int device);        // OpenGL device selection
Error deviceSynchronize();

// ---------------------------------------------------------------- memory
// Device blocks are aligned to the device's textureAlignment (512 bytes), so
// a block's base can be bound to a texture; 0 bytes gives Success and a null
// pointer; past the capacity: ErrorMemoryAllocation.  Freeing null is a
// no-op, anything but a live block's base is ErrorInvalidValue.  Frees (and
// eventDestroy) succeed after a device fault too, so cleanup can run.
Error malloc(void** devPtr, size_t bytes);
Error free(void* devPtr);
Error hostAlloc(void** hostPtr, size_t bytes, unsigned flags);  // page-locked
Error mallocHost(void** hostPtr, size_t bytes);                 // page-locked
Error freeHost(void* hostPtr);
Error memGetInfo(size_t* freeBytes, size_t* totalBytes);

// ---------------------------------------------------------------- streams
struct StreamImpl;
using Stream = StreamImpl*;
// Stream 0 and streamLegacy are the device's legacy default stream;
// streamPerThread is the calling thread's per-thread default stream.
inline Stream const streamLegacy = reinterpret_cast<Stream>(0x1);
inline Stream const streamPerThread = reinterpret_cast<Stream>(0x2);

// Work runs when it is queued, in queue order: synchronisation returns the
// first error the stream's work produced.
Error streamSynchronize(Stream stream);

// ---------------------------------------------------------------- copies
enum MemcpyKind : int {
    MemcpyHostToHost = 0,
    MemcpyHostToDevice = 1,
    MemcpyDeviceToHost = 2,
    MemcpyDeviceToDevice = 3,
    MemcpyDefault = 4,
};

// Every copy checks before a byte moves: a device-side pointer of the kind
// must lie in a live device block that holds the whole range ((height-1) *
// pitch + width for 2D), a host-side pointer of a host-to-device or
// device-to-host copy must not be device memory (ErrorInvalidValue); width
// above either pitch: ErrorInvalidPitchValue; an unknown kind:
// ErrorInvalidMemcpyDirection.  MemcpyDefault tells device pointers by the
// allocation table.
Error memcpy(void* dst, const void* src, size_t bytes, MemcpyKind kind);
Error memcpyAsync(void* dst, const void* src, size_t bytes, MemcpyKind kind, Stream stream = nullptr);
Error memcpy2D(void* dst, size_t dpitch, const void* src, size_t spitch, size_t width, size_t height,
               MemcpyKind kind);
Error memcpy2DAsync(void* dst, size_t dpitch, const void* src, size_t spitch, size_t width,
                    size_t height, MemcpyKind kind, Stream stream = nullptr);
Error memset(void* devPtr, int value, size_t bytes);
Error memsetAsync(void* devPtr, int value, size_t bytes, Stream stream = nullptr);

// ---------------------------------------------------------------- events
struct EventImpl;
using Event = EventImpl*;
Error eventCreate(Event* event);
Error eventRecord(Event event, Stream stream = nullptr);
Error eventSynchronize(Event event);  // never recorded: ErrorInvalidResourceHandle
Error eventQuery(Event event);
Error eventElapsedTime(float* ms, Event start, Event stop);
Error eventDestroy(Event event);

// ---------------------------------------------------------------- textures
// Texture objects over linear device memory, read by kernels with
// tex1Dfetch (one-channel integer elements of 8, 16 or 32 bits in element
// read mode), and over three-dimensional float arrays, read with tex3D.
using TextureObject = unsigned long long;

enum ResourceType : int {
    ResourceTypeArray = 0,
    ResourceTypeMipmappedArray = 1,
    ResourceTypeLinear = 2,
    ResourceTypePitch2D = 3,
};
enum ChannelFormatKind : int {
    ChannelFormatKindSigned = 0,
    ChannelFormatKindUnsigned = 1,
    ChannelFormatKindFloat = 2,
    ChannelFormatKindNone = 3,
};
struct ChannelFormatDesc {
    int x = 0, y = 0, z = 0, w = 0;  // bits of each channel
    ChannelFormatKind f = ChannelFormatKindNone;
};
struct ArrayImpl;
using Array = ArrayImpl*;  // a three-dimensional array (below)
struct ResourceDesc {
    ResourceType resType = ResourceTypeLinear;
    struct {
        void* devPtr = nullptr;
        ChannelFormatDesc desc;
        size_t sizeInBytes = 0;
    } linear;
    struct {
        Array array = nullptr;
    } array;  // ResourceTypeArray
};
enum TextureAddressMode : int { AddressModeWrap = 0, AddressModeClamp = 1, AddressModeMirror = 2, AddressModeBorder = 3 };
enum TextureFilterMode : int { FilterModePoint = 0, FilterModeLinear = 1 };
enum TextureReadMode : int { ReadModeElementType = 0, ReadModeNormalizedFloat = 1 };
struct TextureDesc {
    TextureAddressMode addressMode[3] = {AddressModeClamp, AddressModeClamp, AddressModeClamp};
    TextureFilterMode filterMode = FilterModePoint;
    TextureReadMode readMode = ReadModeElementType;
    int normalizedCoords = 0;
};

// Makes a texture object over [devPtr, devPtr + sizeInBytes) of a live device
// block.  Refused with ErrorInvalidValue: a null out-pointer or descriptor, a
// resource that is neither linear memory nor an array, a devPtr not on a textureAlignment
// boundary, a range not inside one live device block, 0 bytes, more than
// 2^27 elements, linear filtering, normalised coordinates or a normalised-float
// read; with ErrorInvalidChannelDescriptor: anything but one signed or
// unsigned channel of 8, 16 or 32 bits.  The object does not keep the block
// alive: freeing the block first leaves fetches undefined.
// Over an array: point or linear filtering, normalised coordinates or not;
// refused with ErrorInvalidValue: a normalised-float read; with
// ErrorNotSupported: an address mode other than clamp; an array that is not
// live is ErrorInvalidValue.  Linear filtering
// blends with weights rounded to 1/256 as the hardware's fixed point does,
// or in full float (control::setFixedPointFilterWeights), as set when the
// object is made.
Error createTextureObject(TextureObject* texObject, const ResourceDesc* resDesc, const TextureDesc* texDesc,
                          const void* resViewDesc = nullptr);
// A texture object that is not live: ErrorInvalidValue.
Error destroyTextureObject(TextureObject texObject);

namespace detail {
struct LinearTexture {
    const unsigned char* base;
    size_t elements;
    unsigned elementBytes;  // 1, 2 or 4
    bool isSigned;
};
}  // namespace detail

// Element x of a live linear texture; outside 0 .. elements-1 it reads 0.
template <class T>
inline T tex1Dfetch(TextureObject texObject, int x) {
    static_assert(std::is_integral_v<T>, "integer fetches");
    const auto* t = reinterpret_cast<const detail::LinearTexture*>(static_cast<uintptr_t>(texObject));
    if (x < 0 || static_cast<size_t>(x) >= t->elements) return T(0);
    const unsigned char* p = t->base + static_cast<size_t>(x) * t->elementBytes;
    switch (t->elementBytes) {
        case 1: return t->isSigned ? T(*reinterpret_cast<const int8_t*>(p)) : T(*p);
        case 2: return t->isSigned ? T(*reinterpret_cast<const int16_t*>(p)) : T(*reinterpret_cast<const uint16_t*>(p));
        default: return t->isSigned ? T(*reinterpret_cast<const int32_t*>(p)) : T(*reinterpret_cast<const uint32_t*>(p));
    }
}

// ---------------------------------------------------------------- arrays
// Three-dimensional arrays of one 32-bit float channel, filled by memcpy3D
// and read by kernels through texture objects (tex3D).  An array's bytes
// count against the device's capacity like device blocks do.
inline ChannelFormatDesc createChannelDesc(int x, int y, int z, int w, ChannelFormatKind f) {
    ChannelFormatDesc d;
    d.x = x;
    d.y = y;
    d.z = z;
    d.w = w;
    d.f = f;
    return d;
}

struct Extent {
    size_t width = 0, height = 0, depth = 0;  // elements for arrays
};
inline Extent makeExtent(size_t width, size_t height, size_t depth) { return Extent{width, height, depth}; }

struct Pos {
    size_t x = 0, y = 0, z = 0;  // elements in an array; x in bytes in pitched memory
};

struct PitchedPtr {
    void* ptr = nullptr;
    size_t pitch = 0;  // bytes of a row
    size_t xsize = 0;  // elements of a row
    size_t ysize = 0;  // rows of a slice
};
inline PitchedPtr makePitchedPtr(void* ptr, size_t pitch, size_t xsize, size_t ysize) {
    return PitchedPtr{ptr, pitch, xsize, ysize};
}

struct Memcpy3DParms {
    Array srcArray = nullptr;
    Pos srcPos;
    PitchedPtr srcPtr;
    Array dstArray = nullptr;
    Pos dstPos;
    PitchedPtr dstPtr;
    Extent extent;
    MemcpyKind kind = MemcpyHostToHost;
};

// An array of extent.width x extent.height x extent.depth elements.
// Refused with ErrorInvalidValue: a null out-pointer or descriptor, flags
// other than 0, a zero extent or one above the device's maxTexture3D;
// ErrorInvalidChannelDescriptor: anything but one 32-bit float channel;
// past the capacity: ErrorMemoryAllocation.  The contents start at 0.
Error malloc3DArray(Array* array, const ChannelFormatDesc* desc, Extent extent, unsigned flags = 0);
// Null is a no-op; anything but a live array is ErrorInvalidValue.  Succeeds
// after a device fault too.  Texture objects over the array must be
// destroyed first: their fetches read freed memory otherwise.
Error freeArray(Array array);
// A synchronous copy between pitched host memory and an array, in either
// direction (the device's legacy default stream, which runs work when it is
// queued).  Checked before a byte moves: exactly one side an array and the
// other a host pointer that is not device memory (ErrorInvalidValue);
// kind MemcpyHostToDevice or MemcpyDefault into an array, MemcpyDeviceToHost
// or MemcpyDefault out of one (ErrorInvalidMemcpyDirection); the array live
// and pos + extent inside it in every dimension (ErrorInvalidValue); the
// pitch at least pos.x + the row's bytes (ErrorInvalidPitchValue) and, for
// more than one slice, ysize at least pos.y + extent.height (ErrorInvalidValue).
// A zero extent copies nothing.
Error memcpy3D(const Memcpy3DParms* p);


// ---------------------------------------------------------------- 3D fetches
namespace detail {
// What a texture object over an array points to; fixed while it lives.
struct ArrayTexture {
    const float* data;    // width fastest, then height, then depth
    int extent[3];        // width, height, depth
    float coordScale[3];  // 1, or the extent with normalised coordinates
    bool linear;          // linear filtering, else the nearest element
    bool fixedPointWeights;
};

// Lower and upper tap and the upper tap's weight along an axis of n
// elements, as the texture unit filters: the taps at floor(c - 0.5) and
// one above, clamped to the axis; the weight in float or rounded to 1/256.
// Coordinates far outside (and NaN) are first brought to the edge, where
// both taps clamp to the same element anyway.
inline void linearTaps(float c, int n, bool fixedPoint, int& i0, int& i1, float& a) {
    float xb = c - 0.5f;
    if (!(xb >= -1.0f)) xb = -1.0f;
    if (xb > float(n)) xb = float(n);
    const float fl = std::floor(xb);
    a = xb - fl;
    if (fixedPoint) a = std::floor(a * 256.0f + 0.5f) * (1.0f / 256.0f);
    const int i = static_cast<int>(fl);
    i0 = i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
    i1 = i + 1 > n - 1 ? n - 1 : (i + 1 < 0 ? 0 : i + 1);
}
inline int nearestTap(float c, int n) {
    if (!(c >= 0.0f)) return 0;
    if (c >= float(n)) return n - 1;
    return static_cast<int>(c);
}
}  // namespace detail

// Element-type fetch of a texture object over a float array at (x, y, z):
// with linear filtering the trilinear blend of the eight taps around
// (x - 0.5, y - 0.5, z - 0.5), with point filtering the element at
// floor(x, y, z), both clamped to the array.
template <class T>
T tex3D(TextureObject texObject, float x, float y, float z);

template <>
inline float tex3D<float>(TextureObject texObject, float x, float y, float z) {
    const auto* t = reinterpret_cast<const detail::ArrayTexture*>(static_cast<uintptr_t>(texObject));
    x *= t->coordScale[0];
    y *= t->coordScale[1];
    z *= t->coordScale[2];
    const size_t w = static_cast<size_t>(t->extent[0]);
    const size_t slice = w * static_cast<size_t>(t->extent[1]);
    if (!t->linear) {
        const size_t i = static_cast<size_t>(detail::nearestTap(x, t->extent[0]));
        const size_t j = static_cast<size_t>(detail::nearestTap(y, t->extent[1]));
        const size_t k = static_cast<size_t>(detail::nearestTap(z, t->extent[2]));
        return t->data[k * slice + j * w + i];
    }
    int x0, x1, y0, y1, z0, z1;
    float a, b, c;
    detail::linearTaps(x, t->extent[0], t->fixedPointWeights, x0, x1, a);
    detail::linearTaps(y, t->extent[1], t->fixedPointWeights, y0, y1, b);
    detail::linearTaps(z, t->extent[2], t->fixedPointWeights, z0, z1, c);
    const float* p0 = t->data + static_cast<size_t>(z0) * slice;
    const float* p1 = t->data + static_cast<size_t>(z1) * slice;
    const size_t r0 = static_cast<size_t>(y0) * w, r1 = static_cast<size_t>(y1) * w;
    const auto lerp = [](float u, float v, float f) { return (1.0f - f) * u + f * v; };
    const float v00 = lerp(p0[r0 + x0], p0[r0 + x1], a);
    const float v01 = lerp(p0[r1 + x0], p0[r1 + x1], a);
    const float v10 = lerp(p1[r0 + x0], p1[r0 + x1], a);
    const float v11 = lerp(p1[r1 + x0], p1[r1 + x1], a);
    return lerp(lerp(v00, v01, b), lerp(v10, v11, b), c);
}

// n fetches tex3D<float>(texObject, x[i], y[i], z[i]) into out[i]: the same
// values as n single fetches, several computed at once where the processor
// has vector units (as a warp's fetches go to the texture unit together).
void tex3DBatch(TextureObject texObject, const float* x, const float* y, const float* z, float* out, size_t n);

// ---------------------------------------------------------------- kernels
struct Dim3 {
    unsigned x = 1, y = 1, z = 1;
    constexpr Dim3() = default;
    constexpr Dim3(unsigned x_, unsigned y_ = 1, unsigned z_ = 1) : x(x_), y(y_), z(z_) {}
};

// What a per-thread kernel body sees.
struct ThreadIdx {
    Dim3 gridDim, blockDim, blockIdx, threadIdx;
};

// What a per-block kernel body sees: its block, and the block-shared memory
// of the launch (sharedBytes bytes, 16-byte aligned, contents undefined).
struct BlockIdx {
    Dim3 gridDim, blockDim, blockIdx;
    void* shared;
    size_t sharedBytes;
};

struct LaunchConfig {
    Dim3 grid;
    Dim3 block;
    size_t sharedBytes = 0;
    Stream stream = nullptr;
    const char* label = "";  // the kernel's name, used by fault injection
};

namespace detail {
using BlockFn = void (*)(void* body, const BlockIdx& b);
// Validates the configuration (zero or oversized dimension, more than 1024
// threads a block, grid y or z above 65535, shared memory above the device
// limit: ErrorInvalidConfiguration on the calling thread, nothing run), then
// runs fn for every block in parallel.  Returns the launch error.
Error launchBlocks(const LaunchConfig& cfg, BlockFn fn, void* body);
// As launchBlocks, but fn receives runs of blocks: `count` blocks of one grid
// row, from first.blockIdx along x.  For kernels whose threads do not
// cooperate, so that a run can be walked row by row across its blocks.
using BlockRunFn = void (*)(void* body, const BlockIdx& first, unsigned count);
Error launchBlockRuns(const LaunchConfig& cfg, BlockRunFn fn, void* body);
}  // namespace detail

// Per-block kernel: body(const BlockIdx&) is called once per block and computes
// the block's whole output.  Blocks run in parallel and must not depend on
// each other; a body takes no locks, throws nothing and allocates nothing.
template <class Body>
Error launchPerBlock(const LaunchConfig& cfg, Body&& body) {
    using B = std::remove_reference_t<Body>;
    return detail::launchBlocks(
        cfg, [](void* p, const BlockIdx& b) { (*static_cast<B*>(p))(b); },
        const_cast<void*>(static_cast<const void*>(&body)));
}

// Per-block kernel whose blocks are independent of each other's threads:
// body(const BlockIdx& first, unsigned count) computes the output of `count`
// blocks of one grid row, from first.blockIdx along x, so that it can walk
// the run's rows across all its blocks.
template <class Body>
Error launchPerBlockRun(const LaunchConfig& cfg, Body&& body) {
    using B = std::remove_reference_t<Body>;
    return detail::launchBlockRuns(
        cfg, [](void* p, const BlockIdx& b, unsigned count) { (*static_cast<B*>(p))(b, count); },
        const_cast<void*>(static_cast<const void*>(&body)));
}

// Per-thread kernel: body(const ThreadIdx&) is called once for every thread
// of every block.  Threads of a per-thread kernel do not cooperate, so the
// order in which they are called is not fixed: the threads of a run of
// blocks are walked row by row (x fastest), which keeps image rows
// contiguous in memory.
template <class Body>
Error launchPerThread(const LaunchConfig& cfg, Body&& body) {
    using B = std::remove_reference_t<Body>;
    return detail::launchBlockRuns(
        cfg,
        [](void* p, const BlockIdx& b, unsigned count) {
            // A small trivially copyable body is copied, so that its captures
            // stay in registers instead of being reloaded after every store.
            constexpr bool copy = std::is_trivially_copyable_v<B> && sizeof(B) <= 128;
            using Local = std::conditional_t<copy, std::remove_const_t<B>, B&>;
            Local f = *static_cast<B*>(p);
            ThreadIdx t{b.gridDim, b.blockDim, b.blockIdx, Dim3{}};
            const unsigned bx0 = b.blockIdx.x;
            // A block row is walked a warp (32 threads) at a time with the
            // warp's loop unrolled in full: the body's index arithmetic and
            // bounds tests then fold into constants per thread, as in a loop
            // written by hand over the row.  Rows narrower than a warp, or a
            // tail beyond the last whole warp, take the plain loop.
            const unsigned warps = b.blockDim.x & ~31u;
            for (unsigned z = 0; z < b.blockDim.z; ++z)
                for (unsigned y = 0; y < b.blockDim.y; ++y)
                    for (unsigned bx = 0; bx < count; ++bx) {
                        t.blockIdx.x = bx0 + bx;
                        for (unsigned x0 = 0; x0 < warps; x0 += 32) {
#pragma GCC unroll 32
                            for (unsigned lane = 0; lane < 32; ++lane) {
                                t.threadIdx = Dim3{x0 + lane, y, z};
                                f(t);
                            }
                        }
                        for (unsigned x = warps; x < b.blockDim.x; ++x) {
                            t.threadIdx = Dim3{x, y, z};
                            f(t);
                        }
                    }
        },
        const_cast<void*>(static_cast<const void*>(&body)));
}

}  // namespace gpurt
