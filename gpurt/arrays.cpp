// Three-dimensional float arrays, the synchronous copies between them and
// host memory, and texture objects over them.
//
// An array is a host block of tightly packed floats (width fastest) with its
// extent; a texture object over it is a small fixed record that tex3D
// (gpurt.h) reads without a lock or a table search.  Both kinds are kept in
// tables of their own so that calls can refuse what is not live and tests
// can count them.
#include <cstring>
#include <mutex>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <new>
#include <unordered_set>

#include "gpurt/internal.h"

namespace gpurt {

// Owns the host block in data. Element (x, y, z) sits at z * width * height + y * width + x. The
// fields keep the values allocateArray gave them, and freeArray uses bytes and device to return
// exactly what was charged.
struct ArrayImpl {
    float* data;
    Extent extent;
    size_t bytes;
    int device;
};

using namespace internal;
using control::Call;

namespace {

constexpr size_t kArrayAlignment = 64;

// One mutex guards both sets. Handles are looked up by address alone, so a stale or foreign
// pointer can be refused without being dereferenced.
struct Registry {
    std::mutex mutex;
    std::unordered_set<ArrayImpl*> arrays;
    std::unordered_set<const detail::ArrayTexture*> textures;
};

Registry& registry() {
    // Never destroyed: libraries unloading after this one may still free.
    static Registry* r = new Registry;
    return *r;
}

bool isFloatChannel(const ChannelFormatDesc& d) {
    return d.x == 32 && d.y == 0 && d.z == 0 && d.w == 0 && d.f == ChannelFormatKindFloat;
}

// a + b <= limit without overflow.
bool fits(size_t a, size_t b, size_t limit) { return a <= limit && b <= limit - a; }

// Checks the request, reserves its bytes against the current device, allocates, and only then
// publishes the array in the registry. The caller's handle is written on success only.
Error allocateArray(Array* array, const ChannelFormatDesc& desc, Extent e, unsigned flags) {
    if (flags != 0) return ErrorInvalidValue;
    if (!isFloatChannel(desc)) return ErrorInvalidChannelDescriptor;
    if (e.width == 0 || e.height == 0 || e.depth == 0) return ErrorInvalidValue;
    State& s = state();
    // The device is read once and stored in the array, so a later setDevice on this thread cannot
    // make freeArray credit another device.
    const int device = currentDevice();
    size_t bytes = 0;
    {
        std::lock_guard<std::mutex> lock(s.configMutex);
        const DeviceProp& p = s.props[static_cast<size_t>(device)];
        const size_t dims[3] = {e.width, e.height, e.depth};
        for (int k = 0; k < 3; ++k)
            if (p.maxTexture3D[k] <= 0 || dims[k] > static_cast<size_t>(p.maxTexture3D[k])) return ErrorInvalidValue;
        // Each dimension is at most maxTexture3D (an int), so the product fits.
        bytes = e.width * e.height * e.depth * sizeof(float);
        size_t& used = s.allocatedBytes[static_cast<size_t>(device)];
        // The first test covers a capacity lowered below what is already in use, where the
        // subtraction would wrap. With 120 bytes used and a new limit of 100, even a 4-byte array
        // is refused.
        if (used > p.totalGlobalMem || bytes > p.totalGlobalMem - used) return ErrorMemoryAllocation;
        // The bytes are reserved under the same lock as the test, so two threads cannot both claim
        // the last free space. A failed host allocation has to give them back, as done below.
        used += bytes;
    }
    void* data = ::operator new(bytes, std::align_val_t(kArrayAlignment), std::nothrow);
    // If the block was obtained but the record was not, a stays null and the cleanup below frees
    // the block with the same alignment it was allocated with.
    auto* a = data ? new (std::nothrow) ArrayImpl{static_cast<float*>(data), e, bytes, device} : nullptr;
    if (!a) {
        if (data) ::operator delete(data, std::align_val_t(kArrayAlignment));
        std::lock_guard<std::mutex> lock(s.configMutex);
        s.allocatedBytes[static_cast<size_t>(device)] -= bytes;
        return ErrorMemoryAllocation;
    }
    // Cleared before the array enters the registry, so no copy can reach it while it is still
    // uninitialised.
    std::memset(data, 0, bytes);
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.arrays.insert(a);
    }
    *array = a;
    return Success;
}

// The pitched-memory side of a copy: the byte address of element (x, y, z)
// of the copied box, with the box already checked to lie inside it.
struct HostSide {
    unsigned char* base;
    size_t pitch, slice;
    unsigned char* at(size_t y, size_t z) const { return base + z * slice + y * pitch; }
};

// Copies a box row by row in one direction. The array is looked at only once the registry lock is
// held, and all checks come before the first memcpy, so a refused copy leaves both sides
// unchanged.
Error copy3D(const Memcpy3DParms& p) {
    const bool toArray = p.dstArray != nullptr;
    if ((p.srcArray != nullptr) == toArray) return ErrorInvalidValue;  // exactly one array side
    // The array side must not carry a pitched pointer as well, since it would be unclear which of
    // the two is meant.
    if (toArray ? p.dstPtr.ptr != nullptr : p.srcPtr.ptr != nullptr) return ErrorInvalidValue;
    if (toArray ? (p.kind != MemcpyHostToDevice && p.kind != MemcpyDefault)
                : (p.kind != MemcpyDeviceToHost && p.kind != MemcpyDefault))
        return ErrorInvalidMemcpyDirection;
    const Extent& e = p.extent;
    // An empty box succeeds here, before the host pointer, the pitch or the liveness of the array
    // is looked at.
    if (e.width == 0 || e.height == 0 || e.depth == 0) return Success;
    const PitchedPtr& host = toArray ? p.srcPtr : p.dstPtr;
    const Pos& hostPos = toArray ? p.srcPos : p.dstPos;
    const Pos& arrayPos = toArray ? p.dstPos : p.srcPos;
    if (!host.ptr) return ErrorInvalidValue;
    const size_t rowBytes = e.width * sizeof(float);
    // The division test comes first because rowBytes may have wrapped for a huge width. The host x
    // position counts in bytes: with x = 8 and 4 floats, 8 + 16 = 24, so the pitch must be at
    // least 24.
    if (e.width > SIZE_MAX / sizeof(float) || !fits(hostPos.x, rowBytes, host.pitch)) return ErrorInvalidPitchValue;
    // ysize only serves to step from one slice to the next, so a box of a single slice is not held
    // to it here.
    if (e.depth > 1 && !fits(hostPos.y, e.height, host.ysize)) return ErrorInvalidValue;
    if (deviceRangeLive(host.ptr, 1)) return ErrorInvalidValue;  // device memory is not the host side

    Registry& r = registry();
    // Held until the last row is copied, so freeArray on another thread cannot release the block
    // in the middle. Copies on different arrays therefore also run one after another.
    std::lock_guard<std::mutex> lock(r.mutex);
    ArrayImpl* a = toArray ? p.dstArray : p.srcArray;
    if (r.arrays.count(a) == 0) return ErrorInvalidValue;
    if (!fits(arrayPos.x, e.width, a->extent.width) || !fits(arrayPos.y, e.height, a->extent.height) ||
        !fits(arrayPos.z, e.depth, a->extent.depth))
        return ErrorInvalidValue;
    // The byte offset x is folded into base, which leaves at() to add slices and rows. With a
    // pitch of 64 and ysize 10 a slice is 640 bytes, so at(2, 1) is base + 640 + 128.
    const HostSide h{static_cast<unsigned char*>(host.ptr) + hostPos.x, host.pitch, host.pitch * host.ysize};
    const size_t aw = a->extent.width, aslice = aw * a->extent.height;
    for (size_t z = 0; z < e.depth; ++z)
        for (size_t y = 0; y < e.height; ++y) {
            // Here all positions count in elements. In a 4 x 3 x 2 array aslice is 12, so element
            // (1, 2, 1) is at 12 + 8 + 1 = 21.
            float* cell = a->data + (arrayPos.z + z) * aslice + (arrayPos.y + y) * aw + arrayPos.x;
            unsigned char* row = h.at(hostPos.y + y, hostPos.z + z);
            if (toArray)
                std::memcpy(cell, row, rowBytes);
            else
                std::memcpy(row, cell, rowBytes);
        }
    return Success;
}

}  // namespace

// The injected fault and the device fault are reported before the arguments are looked at, so a
// null argument does not mask them.
Error malloc3DArray(Array* array, const ChannelFormatDesc* desc, Extent extent, unsigned flags) {
    if (Error e = injected(Call::Malloc3DArray)) return fail(e);
    if (Error e = deviceGuard()) return fail(e);
    if (!array || !desc) return fail(ErrorInvalidValue);
    return fail(allocateArray(array, *desc, extent, flags));
}

// There is no deviceGuard here, so that cleanup works after a device fault. An injected failure
// returns before anything is released, and the array stays live.
Error freeArray(Array array) {
    if (Error e = injected(Call::FreeArray)) return fail(e);
    if (!array) return Success;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Erasing is also the claim to the array: of two threads freeing the same handle only one
        // gets a count of 1 and goes on to delete it. From here on copies and new texture objects
        // refuse it.
        if (r.arrays.erase(array) == 0) return fail(ErrorInvalidValue);
    }
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.configMutex);
        if (static_cast<size_t>(array->device) < s.allocatedBytes.size())
            s.allocatedBytes[static_cast<size_t>(array->device)] -= array->bytes;
    }
    ::operator delete(array->data, std::align_val_t(kArrayAlignment));
    delete array;
    return Success;
}

Error memcpy3D(const Memcpy3DParms* p) {
    if (Error e = injected(Call::Memcpy3D)) return fail(e);
    if (Error e = deviceGuard()) return fail(e);
    if (!p) return fail(ErrorInvalidValue);
    return fail(copy3D(*p));
}

// ---------------------------------------------------------------- batched fetches

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// Eight linear fetches at a time with AVX2 gathers: the operations of
// tex3D<float> lane by lane, in the same order (no fused multiply-add), so
// every value equals the single fetch's.
struct Taps8 {
    __m256i i0, i1;
    __m256 w1, w0;  // weights of the upper and the lower tap
};

// The vector form of detail::linearTaps, and the two must change together. For n = 4 and c = 2.25,
// xb is 1.75, so the taps are 1 and 2 with weights 0.25 and 0.75. For c = 0, xb is -0.5 and both
// taps clamp to element 0.
__attribute__((target("avx2"))) inline Taps8 taps8(__m256 c, int n, bool fixedPoint) {
    const __m256 nf = _mm256_set1_ps(static_cast<float>(n));
    __m256 xb = _mm256_sub_ps(c, _mm256_set1_ps(0.5f));
    // !(xb >= -1) -> -1 (NaN too); xb > n -> n.
    xb = _mm256_blendv_ps(_mm256_set1_ps(-1.0f), xb, _mm256_cmp_ps(xb, _mm256_set1_ps(-1.0f), _CMP_GE_OQ));
    xb = _mm256_blendv_ps(xb, nf, _mm256_cmp_ps(xb, nf, _CMP_GT_OQ));
    const __m256 fl = _mm256_floor_ps(xb);
    __m256 a = _mm256_sub_ps(xb, fl);
    // Rounds to the nearest 1/256: a weight of 0.3 gives 76.8 + 0.5, floored to 77, so 77/256 =
    // 0.30078125.
    if (fixedPoint)
        a = _mm256_mul_ps(_mm256_floor_ps(_mm256_add_ps(_mm256_mul_ps(a, _mm256_set1_ps(256.0f)), _mm256_set1_ps(0.5f))),
                          _mm256_set1_ps(1.0f / 256.0f));
    const __m256i i = _mm256_cvttps_epi32(fl);
    const __m256i top = _mm256_set1_epi32(n - 1), zero = _mm256_setzero_si256();
    Taps8 t;
    t.i0 = _mm256_max_epi32(_mm256_min_epi32(i, top), zero);
    t.i1 = _mm256_max_epi32(_mm256_min_epi32(_mm256_add_epi32(i, _mm256_set1_epi32(1)), top), zero);
    t.w1 = a;
    t.w0 = _mm256_sub_ps(_mm256_set1_ps(1.0f), a);
    return t;
}

// Keeps the form w0 * u + w1 * v of the lerp in tex3D. Rewriting it as u + w1 * (v - u) would
// round differently and break the equality with single fetches.
__attribute__((target("avx2"))) inline __m256 lerp8(__m256 u, __m256 v, const __m256& w0, const __m256& w1) {
    return _mm256_add_ps(_mm256_mul_ps(w0, u), _mm256_mul_ps(w1, v));
}

// zz and yy are already multiplied by the slice and row sizes. The indices are signed 32-bit
// element numbers, and the scale of 4 turns them into bytes.
__attribute__((target("avx2"))) inline __m256 gather8(const float* data, __m256i zz, __m256i yy, __m256i xx) {
    return _mm256_i32gather_ps(data, _mm256_add_epi32(_mm256_add_epi32(zz, yy), xx), 4);
}

// Handles whole groups of eight and returns how many fetches it did. For n = 20 it returns 16, and
// the caller does the last four. It may only be called where the processor has AVX2 and for a
// linear texture of fewer than 2^31 elements.
__attribute__((target("avx2"))) size_t linearBatchAvx2(const detail::ArrayTexture& t, const float* x, const float* y,
                                                      const float* z, float* out, size_t n) {
    const int w = t.extent[0], h = t.extent[1];
    const __m256i vw = _mm256_set1_epi32(w), vslice = _mm256_set1_epi32(w * h);
    const __m256 sx = _mm256_set1_ps(t.coordScale[0]), sy = _mm256_set1_ps(t.coordScale[1]),
                 sz = _mm256_set1_ps(t.coordScale[2]);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const Taps8 tx = taps8(_mm256_mul_ps(_mm256_loadu_ps(x + i), sx), t.extent[0], t.fixedPointWeights);
        const Taps8 ty = taps8(_mm256_mul_ps(_mm256_loadu_ps(y + i), sy), t.extent[1], t.fixedPointWeights);
        const Taps8 tz = taps8(_mm256_mul_ps(_mm256_loadu_ps(z + i), sz), t.extent[2], t.fixedPointWeights);
        const __m256i z0 = _mm256_mullo_epi32(tz.i0, vslice), z1 = _mm256_mullo_epi32(tz.i1, vslice);
        const __m256i y0 = _mm256_mullo_epi32(ty.i0, vw), y1 = _mm256_mullo_epi32(ty.i1, vw);
        const __m256 v00 = lerp8(gather8(t.data, z0, y0, tx.i0), gather8(t.data, z0, y0, tx.i1), tx.w0, tx.w1);
        const __m256 v01 = lerp8(gather8(t.data, z0, y1, tx.i0), gather8(t.data, z0, y1, tx.i1), tx.w0, tx.w1);
        const __m256 v10 = lerp8(gather8(t.data, z1, y0, tx.i0), gather8(t.data, z1, y0, tx.i1), tx.w0, tx.w1);
        const __m256 v11 = lerp8(gather8(t.data, z1, y1, tx.i0), gather8(t.data, z1, y1, tx.i1), tx.w0, tx.w1);
        // Blends along x first, then y, then z, as tex3D does. Another order could change the last
        // bits.
        _mm256_storeu_ps(out + i, lerp8(lerp8(v00, v01, ty.w0, ty.w1), lerp8(v10, v11, ty.w0, ty.w1), tz.w0, tz.w1));
    }
    return i;
}

// Asks the processor once and keeps the answer for later calls.
bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

// The object is used without a registry lookup, so it must be live, and so must its array, for the
// whole call.
void tex3DBatch(TextureObject texObject, const float* x, const float* y, const float* z, float* out, size_t n) {
    const auto* t = reinterpret_cast<const detail::ArrayTexture*>(static_cast<uintptr_t>(texObject));
    size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    // Element indices in 32 bits: arrays of fewer than 2^31 elements.
    const uint64_t elements = uint64_t(t->extent[0]) * uint64_t(t->extent[1]) * uint64_t(t->extent[2]);
    // A 1024 x 1024 x 1024 array has 2^30 elements and takes the vector path, while 2048 x 1024 x
    // 1024 reaches 2^31 and does not. In that case i stays 0 and the loop below does every fetch.
    if (t->linear && elements < (uint64_t(1) << 31) && hasAvx2()) i = linearBatchAvx2(*t, x, y, z, out, n);
#endif
    for (; i < n; ++i) out[i] = tex3D<float>(texObject, x[i], y[i], z[i]);
}

namespace internal {

Error createArrayTexture(TextureObject* texObject, const ResourceDesc& res, const TextureDesc& tex) {
    if (tex.readMode != ReadModeElementType) return ErrorInvalidValue;
    if (tex.filterMode != FilterModePoint && tex.filterMode != FilterModeLinear) return ErrorInvalidValue;
    for (TextureAddressMode m : tex.addressMode)
        if (m != AddressModeClamp) return ErrorNotSupported;
    Registry& r = registry();
    // Held from the liveness test to the insertion, so the array cannot be freed while its pointer
    // and extent are copied.
    std::lock_guard<std::mutex> lock(r.mutex);
    ArrayImpl* a = res.array.array;
    if (r.arrays.count(a) == 0) return ErrorInvalidValue;
    detail::ArrayTexture view{};
    view.data = a->data;
    const size_t dims[3] = {a->extent.width, a->extent.height, a->extent.depth};
    for (int k = 0; k < 3; ++k) {
        view.extent[k] = static_cast<int>(dims[k]);
        // Normalised coordinates are scaled to elements at fetch time: 0.5 along a width of 64
        // becomes 32.
        view.coordScale[k] = tex.normalizedCoords ? static_cast<float>(dims[k]) : 1.0f;
    }
    view.linear = tex.filterMode == FilterModeLinear;
    // Copied into the object, so a later setFixedPointFilterWeights affects only objects made
    // after it.
    view.fixedPointWeights = state().fixedPointFilterWeights.load(std::memory_order_relaxed);
    auto* t = new (std::nothrow) detail::ArrayTexture(view);
    if (!t) return ErrorMemoryAllocation;
    r.textures.insert(t);
    *texObject = static_cast<TextureObject>(reinterpret_cast<uintptr_t>(t));
    return Success;
}

// Returns false for a handle that is not in the table, which includes one destroyed before. The
// address is only compared until the erase has succeeded.
bool destroyArrayTexture(TextureObject texObject) {
    const auto* t = reinterpret_cast<const detail::ArrayTexture*>(static_cast<uintptr_t>(texObject));
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.textures.erase(t) == 0) return false;
    }
    delete t;
    return true;
}

size_t liveArrayTextures() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.textures.size();
}

}  // namespace internal

size_t control::liveArrays() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.arrays.size();
}

// Relaxed order is enough, as no other data is published through this flag.
void control::setFixedPointFilterWeights(bool on) {
    state().fixedPointFilterWeights.store(on, std::memory_order_relaxed);
}

}  // namespace gpurt
