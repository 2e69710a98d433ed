// Three-dimensional float arrays and texture objects over them: tex3D
// filters as the texture unit does (checked against scipy's order-1
// map_coordinates, tex3d_reference.py), copies are checked before a byte
// moves, and arrays and objects are counted until they are freed.
#include <cmath>
#include <cstring>
#include <vector>

#include "gpurt_fixture.h"
#include "tex3d_reference.h"

using namespace gpurt;

namespace {

// Takes arrays through their whole life: allocate, fill by a host copy, bind a texture object,
// fetch, then destroy the object and free the array. The fixture's helpers build the descriptors
// and expect the calls they make to succeed, so a test gets from host floats to a fetched value in
// a few lines. Refusals are tested by calling the runtime directly and checking the error code
// along with the contents or counts left behind. Weight mode, capacity and armed failures are
// runtime state, set just before the work they should affect.
class GpurtArray : public Gpurt {
protected:
    // The counts are read before the base TearDown, so nothing it does can hide a leak. A test
    // that forgets to free an array or destroy a texture object fails here.
    void TearDown() override {
        EXPECT_EQ(control::liveArrays(), 0u);
        EXPECT_EQ(control::liveTextureObjects(), 0u);
        Gpurt::TearDown();
    }
    static ChannelFormatDesc floatChannel() { return createChannelDesc(32, 0, 0, 0, ChannelFormatKindFloat); }
    // The caller owns the array and must free it. The result is checked with EXPECT because
    // gtest's ASSERT macros need a function returning void; after a failure the test goes on with
    // whatever handle the call left.
    static Array makeArray(size_t w, size_t h, size_t d) {
        Array a = nullptr;
        const ChannelFormatDesc c = floatChannel();
        EXPECT_EQ(malloc3DArray(&a, &c, makeExtent(w, h, d)), Success);
        return a;
    }
    // Only fills in the parameters; the caller runs memcpy3D. The host block is taken as tightly
    // packed, so a 4 x 3 x 2 box has a pitch of 16 bytes and 3 rows a slice. It must hold w * h *
    // d floats and outlive the copy. The const_cast is needed because one pitched-pointer type
    // serves both directions; here the host side is only read.
    static Memcpy3DParms toArray(Array a, const float* host, size_t w, size_t h, size_t d) {
        Memcpy3DParms p;
        p.srcPtr = makePitchedPtr(const_cast<float*>(host), w * sizeof(float), w, h);
        p.dstArray = a;
        p.extent = makeExtent(w, h, d);
        p.kind = MemcpyHostToDevice;
        return p;
    }
    static std::vector<float> readBack(Array a, size_t w, size_t h, size_t d) {
        // Starting at -1 shows up elements the copy missed, since a fresh or untouched array is
        // expected to read back as 0.
        std::vector<float> out(w * h * d, -1.0f);
        Memcpy3DParms p;
        p.srcArray = a;
        p.dstPtr = makePitchedPtr(out.data(), w * sizeof(float), w, h);
        p.extent = makeExtent(w, h, d);
        p.kind = MemcpyDeviceToHost;
        EXPECT_EQ(memcpy3D(&p), Success);
        return out;
    }
    static TextureObject makeTexture(Array a, TextureFilterMode filter = FilterModeLinear, int normalized = 0) {
        ResourceDesc r;
        r.resType = ResourceTypeArray;
        r.array.array = a;
        TextureDesc t;
        t.filterMode = filter;
        t.normalizedCoords = normalized;
        TextureObject tex = 0;
        EXPECT_EQ(createTextureObject(&tex, &r, &t), Success);
        return tex;
    }
};

TEST_F(GpurtArray, LinearFetchMatchesMapCoordinatesInBothWeightModes) {
    Array a = makeArray(kRefWidth, kRefHeight, kRefDepth);
    const Memcpy3DParms p = toArray(a, kRefVolume, kRefWidth, kRefHeight, kRefDepth);
    ASSERT_EQ(memcpy3D(&p), Success);
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "weights in 1/256" : "float weights");
        control::setFixedPointFilterWeights(fixed);
        const TextureObject tex = makeTexture(a);
        size_t differ = 0;  // points where the two weight modes part
        for (const RefPoint& q : kRefPoints) {
            const double want = fixed ? q.fixedWeights : q.floatWeights;
            const float got = tex3D<float>(tex, q.x, q.y, q.z);
            EXPECT_NEAR(got, want, 2e-5 * (1.0 + std::fabs(want))) << "at " << q.x << ", " << q.y << ", " << q.z;
            // A gap of 1e-3 exceeds the tolerance above as long as the value is below 49, since
            // 2e-5 * (1 + 49) = 1e-3. At such a point a fetch using the wrong weight mode fails,
            // so at least one is required below.
            if (std::fabs(q.fixedWeights - q.floatWeights) > 1e-3) ++differ;
        }
        EXPECT_GT(differ, 0u);
        EXPECT_EQ(destroyTextureObject(tex), Success);
    }
    EXPECT_EQ(freeArray(a), Success);
}

TEST_F(GpurtArray, BatchedFetchesEqualSingleFetches) {
    Array a = makeArray(kRefWidth, kRefHeight, kRefDepth);
    const Memcpy3DParms p = toArray(a, kRefVolume, kRefWidth, kRefHeight, kRefDepth);
    ASSERT_EQ(memcpy3D(&p), Success);
    std::vector<float> x, y, z;
    for (const RefPoint& q : kRefPoints) {
        x.push_back(q.x);
        y.push_back(q.y);
        z.push_back(q.z);
    }
    // One last point with a NaN and coordinates far outside the array. The comparison below uses
    // ==, which a NaN result would fail, so the fetch has to turn even this point into a number.
    x.push_back(NAN), y.push_back(1e30f), z.push_back(-1e30f);
    for (bool fixed : {false, true})
        for (TextureFilterMode mode : {FilterModeLinear, FilterModePoint}) {
            control::setFixedPointFilterWeights(fixed);
            const TextureObject tex = makeTexture(a, mode);
            for (size_t n : {size_t(0), size_t(7), size_t(8), x.size()}) {  // whole vectors and a tail
                // One slot more than the batch, filled with a marker, catches a write past the
                // end. With n = 0 the marker is the whole buffer and must survive.
                std::vector<float> out(n + 1, -7.0f);
                tex3DBatch(tex, x.data(), y.data(), z.data(), out.data(), n);
                for (size_t i = 0; i < n; ++i)
                    ASSERT_EQ(out[i], tex3D<float>(tex, x[i], y[i], z[i])) << i << (fixed ? " fixed" : " float");
                EXPECT_EQ(out[n], -7.0f);  // nothing past the batch
            }
            EXPECT_EQ(destroyTextureObject(tex), Success);
        }
    EXPECT_EQ(freeArray(a), Success);
}

TEST_F(GpurtArray, PointFetchAndNormalisedCoordinates) {
    Array a = makeArray(kRefWidth, kRefHeight, kRefDepth);
    const Memcpy3DParms p = toArray(a, kRefVolume, kRefWidth, kRefHeight, kRefDepth);
    ASSERT_EQ(memcpy3D(&p), Success);
    const TextureObject point = makeTexture(a, FilterModePoint);
    const TextureObject norm = makeTexture(a, FilterModeLinear, 1);
    const TextureObject linear = makeTexture(a);
    // x runs fastest, then y, then z. In the 5 x 4 x 3 volume that the cases assume, (4, 3, 2) is
    // (2 * 4 + 3) * 5 + 4 = 59, the last element.
    const auto at = [](int x, int y, int z) { return kRefVolume[(z * kRefHeight + y) * kRefWidth + x]; };
    struct Case {
        float x, y, z;
        int ix, iy, iz;  // the element read: floor, clamped to the array
    };
    // Coordinates are floored before they are clamped: -0.5 becomes -1 and then 0, 5.0 is one past
    // the last column and becomes 4, and 9.0 in z becomes 2. NaN has no floor and is expected to
    // read index 0. The expected indices need changing if the reference volume changes size.
    const Case cases[] = {{0.0f, 0.0f, 0.0f, 0, 0, 0},  {0.99f, 1.5f, 2.2f, 0, 1, 2}, {4.9f, 3.99f, 2.99f, 4, 3, 2},
                          {-0.5f, -7.0f, 9.0f, 0, 0, 2}, {5.0f, 4.0f, 3.0f, 4, 3, 2},  {NAN, 2.0f, 1.0f, 0, 2, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(tex3D<float>(point, c.x, c.y, c.z), at(c.ix, c.iy, c.iz)) << c.x << ", " << c.y << ", " << c.z;
        // Normalised coordinates address the same texels scaled by the extent.
        EXPECT_FLOAT_EQ(tex3D<float>(norm, (c.x + 0.25f) / kRefWidth, (c.y + 0.25f) / kRefHeight,
                                     (c.z + 0.25f) / kRefDepth),
                        tex3D<float>(linear, c.x + 0.25f, c.y + 0.25f, c.z + 0.25f));
    }
    for (TextureObject t : {point, norm, linear}) EXPECT_EQ(destroyTextureObject(t), Success);
    EXPECT_EQ(freeArray(a), Success);
}

TEST_F(GpurtArray, FetchInsideAKernel) {
    const float vol[8] = {0, 1, 2, 3, 4, 5, 6, 7};  // 2 x 2 x 2: value = x + 2y + 4z
    Array a = makeArray(2, 2, 2);
    const Memcpy3DParms p = toArray(a, vol, 2, 2, 2);
    ASSERT_EQ(memcpy3D(&p), Success);
    // Weights in steps of 1/256 can't hold the ramp used here: 1/7, wanted at i = 9, would be
    // 36.57 steps, and the rounding would exceed the 1e-5 allowed below.
    control::setFixedPointFilterWeights(false);
    const TextureObject tex = makeTexture(a);
    void* out = nullptr;
    ASSERT_EQ(gpurt::malloc(&out, 64 * sizeof(float)), Success);
    auto* o = static_cast<float*>(out);
    ASSERT_EQ(launchPerThread(LaunchConfig{Dim3(2), Dim3(32), 0, streamPerThread, "fetch3d"},
                              [=](const ThreadIdx& t) {
                                  const unsigned i = t.blockIdx.x * 32 + t.threadIdx.x;
                                  // Texel centres lie at half-integers, so 0.5 is the centre of
                                  // texel 0 and 1.5 that of texel 1; the blend weight is then c -
                                  // 0.5 = i / 63.
                                  const float c = 0.5f + static_cast<float>(i) / 63.0f;  // 0.5 .. 1.5
                                  o[i] = tex3D<float>(tex, c, c, c);
                              }),
              Success);
    std::vector<float> host(64);
    ASSERT_EQ(gpurt::memcpy(host.data(), out, 64 * sizeof(float), MemcpyDeviceToHost), Success);
    // With the same weight f on the three axes, x + 2y + 4z blends to 7f. At i = 9, f = 1/7 and
    // the value is 1.
    for (unsigned i = 0; i < 64; ++i) EXPECT_NEAR(host[i], 7.0f * static_cast<float>(i) / 63.0f, 1e-5f) << i;
    EXPECT_EQ(gpurt::free(out), Success);
    EXPECT_EQ(destroyTextureObject(tex), Success);
    EXPECT_EQ(freeArray(a), Success);
}

TEST_F(GpurtArray, CopyIntoTheLowCornerLeavesTheRest) {
    Array a = makeArray(4, 3, 2);
    // A 2 x 2 x 2 box from a host block of pitch 3 floats and 4 rows a slice.
    std::vector<float> host(3 * 4 * 2);
    for (size_t i = 0; i < host.size(); ++i) host[i] = static_cast<float>(i + 1);
    Memcpy3DParms p;
    // The host block is wider and taller than the box, so the copy has to step by pitch and ysize,
    // not by the extent.
    p.srcPtr = makePitchedPtr(host.data(), 3 * sizeof(float), 3, 4);
    p.dstArray = a;
    p.extent = makeExtent(2, 2, 2);
    p.kind = MemcpyDefault;
    ASSERT_EQ(memcpy3D(&p), Success);
    const std::vector<float> back = readBack(a, 4, 3, 2);
    for (size_t z = 0; z < 2; ++z)
        for (size_t y = 0; y < 3; ++y)
            for (size_t x = 0; x < 4; ++x) {
                // A host slice is 3 * 4 = 12 floats. Element (1, 1, 1) comes from host[12 + 3 +
                // 1], which is 17; stepping by the box's own size would give host[7], which is 8.
                const float want = x < 2 && y < 2 ? host[z * 12 + y * 3 + x] : 0.0f;
                EXPECT_EQ(back[(z * 3 + y) * 4 + x], want) << x << ", " << y << ", " << z;
            }
    EXPECT_EQ(freeArray(a), Success);
}

TEST_F(GpurtArray, CopiesRefusedBeforeAByteMoves) {
    constexpr size_t W = 4, H = 3, D = 2;
    Array a = makeArray(W, H, D);
    std::vector<float> big(8 * 8 * 8, 5.0f);
    void* device = nullptr;
    ASSERT_EQ(gpurt::malloc(&device, 4096), Success);
    // Made while a is live, so the stale handle can't be equal to a's.
    Array dead = makeArray(1, 1, 1);
    ASSERT_EQ(freeArray(dead), Success);
    struct Case {
        const char* what;
        void (*change)(Memcpy3DParms&, void* device, Array dead);
        Error want;
    };
    // Each row breaks one rule of a copy that otherwise fills the whole array, so an offset of 1
    // already overshoots: 1 + 4 > 4. With SIZE_MAX the sum wraps to 3, which a check written as
    // offset + width <= W would let through. The short pitch is 15 bytes for a 16-byte row.
    const Case cases[] = {
        {"width one too large", [](Memcpy3DParms& p, void*, Array) { p.extent.width = W + 1; }, ErrorInvalidValue},
        {"height one too large", [](Memcpy3DParms& p, void*, Array) { p.extent.height = H + 1; }, ErrorInvalidValue},
        {"depth one too large", [](Memcpy3DParms& p, void*, Array) { p.extent.depth = D + 1; }, ErrorInvalidValue},
        {"x offset pushes past", [](Memcpy3DParms& p, void*, Array) { p.dstPos.x = 1; }, ErrorInvalidValue},
        {"y offset pushes past", [](Memcpy3DParms& p, void*, Array) { p.dstPos.y = 1; }, ErrorInvalidValue},
        {"z offset pushes past", [](Memcpy3DParms& p, void*, Array) { p.dstPos.z = 1; }, ErrorInvalidValue},
        {"offset wraps", [](Memcpy3DParms& p, void*, Array) { p.dstPos.x = SIZE_MAX; }, ErrorInvalidValue},
        {"pitch below the row", [](Memcpy3DParms& p, void*, Array) { p.srcPtr.pitch = W * 4 - 1; },
         ErrorInvalidPitchValue},
        {"slice below the rows", [](Memcpy3DParms& p, void*, Array) { p.srcPtr.ysize = H - 1; }, ErrorInvalidValue},
        {"device memory as host", [](Memcpy3DParms& p, void* dev, Array) { p.srcPtr.ptr = dev; }, ErrorInvalidValue},
        {"no host pointer", [](Memcpy3DParms& p, void*, Array) { p.srcPtr.ptr = nullptr; }, ErrorInvalidValue},
        {"freed array", [](Memcpy3DParms& p, void*, Array d) { p.dstArray = d; }, ErrorInvalidValue},
        {"two arrays", [](Memcpy3DParms& p, void*, Array) { p.srcArray = p.dstArray; }, ErrorInvalidValue},
        {"wrong direction", [](Memcpy3DParms& p, void*, Array) { p.kind = MemcpyDeviceToHost; },
         ErrorInvalidMemcpyDirection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Memcpy3DParms p = toArray(a, big.data(), W, H, D);
        p.srcPtr = makePitchedPtr(big.data(), 8 * sizeof(float), 8, 8);  // room for any box below
        c.change(p, device, dead);
        EXPECT_EQ(memcpy3D(&p), c.want);
        // getLastError also clears the error, so the next case starts from Success.
        EXPECT_EQ(getLastError(), c.want);
        for (float v : readBack(a, W, H, D)) ASSERT_EQ(v, 0.0f);
    }
    EXPECT_EQ(memcpy3D(nullptr), ErrorInvalidValue);
    Memcpy3DParms out;  // reading an array out with a too-short host row
    out.srcArray = a;
    out.dstPtr = makePitchedPtr(big.data(), 8, 2, H);
    out.extent = makeExtent(W, H, D);
    out.kind = MemcpyDeviceToHost;
    EXPECT_EQ(memcpy3D(&out), ErrorInvalidPitchValue);
    // big[2] is the first float beyond the 8-byte row; a 16-byte row written there would have made
    // it 0.
    EXPECT_EQ(big[2], 5.0f);
    EXPECT_EQ(gpurt::free(device), Success);
    EXPECT_EQ(freeArray(a), Success);
}

TEST_F(GpurtArray, AllocationChecksAndCapacity) {
    const ChannelFormatDesc f = floatChannel();
    const ChannelFormatDesc u8 = createChannelDesc(8, 0, 0, 0, ChannelFormatKindUnsigned);
    const ChannelFormatDesc f2 = createChannelDesc(32, 32, 0, 0, ChannelFormatKindFloat);
    // The first axis's limit stands in for all three; the height and depth rows rely on those
    // limits being no larger.
    const int maxExtent = control::defaultProperties().maxTexture3D[0];
    struct Case {
        const char* what;
        const ChannelFormatDesc* desc;
        Extent extent;
        unsigned flags;
        Error want;
    };
    const Case cases[] = {
        {"zero width", &f, makeExtent(0, 2, 2), 0, ErrorInvalidValue},
        {"zero height", &f, makeExtent(2, 0, 2), 0, ErrorInvalidValue},
        {"zero depth", &f, makeExtent(2, 2, 0), 0, ErrorInvalidValue},
        {"width above maxTexture3D", &f, makeExtent(size_t(maxExtent) + 1, 1, 1), 0, ErrorInvalidValue},
        {"height above maxTexture3D", &f, makeExtent(1, size_t(maxExtent) + 1, 1), 0, ErrorInvalidValue},
        {"depth above maxTexture3D", &f, makeExtent(1, 1, size_t(maxExtent) + 1), 0, ErrorInvalidValue},
        {"flags", &f, makeExtent(2, 2, 2), 1, ErrorInvalidValue},
        {"8-bit channel", &u8, makeExtent(2, 2, 2), 0, ErrorInvalidChannelDescriptor},
        {"two channels", &f2, makeExtent(2, 2, 2), 0, ErrorInvalidChannelDescriptor},
        {"no descriptor", nullptr, makeExtent(2, 2, 2), 0, ErrorInvalidValue},
        {"largest extent", &f, makeExtent(size_t(maxExtent), 1, 1), 0, Success},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array a = nullptr;
        EXPECT_EQ(malloc3DArray(&a, c.desc, c.extent, c.flags), c.want);
        EXPECT_EQ(control::liveArrays(), c.want == Success ? 1u : 0u);
        // For the refused cases a is still null, and freeing a null array has to succeed.
        EXPECT_EQ(freeArray(a), Success);
    }
    EXPECT_EQ(malloc3DArray(nullptr, &f, makeExtent(2, 2, 2)), ErrorInvalidValue);

    // Arrays take their bytes from the device's capacity.
    control::setMemoryCapacity(1 << 20);
    size_t free0 = 0, total = 0;
    ASSERT_EQ(memGetInfo(&free0, &total), Success);
    Array a = nullptr;
    ASSERT_EQ(malloc3DArray(&a, &f, makeExtent(64, 64, 16)), Success);  // 256 KiB
    size_t free1 = 0;
    ASSERT_EQ(memGetInfo(&free1, &total), Success);
    EXPECT_EQ(free0 - free1, size_t(256) << 10);
    Array b = nullptr;
    // A 64 x 64 slice of floats is 16 KiB and 768 KiB remain, so 48 slices would just fit and 49
    // is the smallest depth that fails.
    EXPECT_EQ(malloc3DArray(&b, &f, makeExtent(64, 64, 49)), ErrorMemoryAllocation);  // 784 KiB: 16 KiB too many
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(freeArray(a), Success);
    ASSERT_EQ(memGetInfo(&free1, &total), Success);
    EXPECT_EQ(free1, free0);
    EXPECT_EQ(freeArray(a), ErrorInvalidValue);  // no longer live
}

TEST_F(GpurtArray, TextureOverArrayChecks) {
    Array a = makeArray(2, 2, 2);
    Array dead = makeArray(2, 2, 2);
    ASSERT_EQ(freeArray(dead), Success);
    struct Case {
        const char* what;
        Array array;
        TextureAddressMode mode;
        TextureReadMode read;
        Error want;
    };
    const Case cases[] = {
        {"freed array", dead, AddressModeClamp, ReadModeElementType, ErrorInvalidValue},
        {"no array", nullptr, AddressModeClamp, ReadModeElementType, ErrorInvalidValue},
        {"wrap", a, AddressModeWrap, ReadModeElementType, ErrorNotSupported},
        {"border", a, AddressModeBorder, ReadModeElementType, ErrorNotSupported},
        {"normalised read", a, AddressModeClamp, ReadModeNormalizedFloat, ErrorInvalidValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResourceDesc r;
        r.resType = ResourceTypeArray;
        r.array.array = c.array;
        TextureDesc t;
        t.filterMode = FilterModeLinear;
        // Only the z axis is changed; a single unsupported axis is enough to refuse the object.
        t.addressMode[2] = c.mode;
        t.readMode = c.read;
        TextureObject tex = 0;
        EXPECT_EQ(createTextureObject(&tex, &r, &t), c.want);
        EXPECT_EQ(tex, 0u);
        EXPECT_EQ(control::liveTextureObjects(), 0u);
    }
    EXPECT_EQ(freeArray(a), Success);
}

TEST_F(GpurtArray, CountsReturnToZeroAfterLoopsAndInjectedFailures) {
    const ChannelFormatDesc f = floatChannel();
    for (int round = 0; round < 3; ++round) {
        Array arrays[3] = {};
        TextureObject tex[3] = {};
        for (int k = 0; k < 3; ++k) {
            arrays[k] = makeArray(3, 2, 2);
            tex[k] = makeTexture(arrays[k]);
        }
        EXPECT_EQ(control::liveArrays(), 3u);
        EXPECT_EQ(control::liveTextureObjects(), 3u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(destroyTextureObject(tex[k]), Success);
            EXPECT_EQ(freeArray(arrays[k]), Success);
        }
    }
    // Each injected failure makes nothing and is reported once.
    control::failCall(control::Call::Malloc3DArray, 2, ErrorMemoryAllocation);
    // The count starts when the failure is armed, so the nine arrays made above don't matter: this
    // call is the first and succeeds, the next one fails.
    Array a = makeArray(2, 2, 2);
    Array b = nullptr;
    EXPECT_EQ(malloc3DArray(&b, &f, makeExtent(2, 2, 2)), ErrorMemoryAllocation);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(control::liveArrays(), 1u);

    control::failCall(control::Call::CreateTextureObject, 1, ErrorInvalidValue);
    ResourceDesc r;
    r.resType = ResourceTypeArray;
    r.array.array = a;
    TextureDesc t;
    TextureObject tex = 0;
    EXPECT_EQ(createTextureObject(&tex, &r, &t), ErrorInvalidValue);
    EXPECT_EQ(control::liveTextureObjects(), 0u);
    tex = makeTexture(a);

    const float v[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    control::failCall(control::Call::Memcpy3D, 1, ErrorInvalidValue);
    Memcpy3DParms p = toArray(a, v, 2, 2, 2);
    EXPECT_EQ(memcpy3D(&p), ErrorInvalidValue);
    // readBack makes a memcpy3D call of its own, which goes through because the failure was spent
    // on the copy above. Zeros show that the ones in v did not arrive.
    for (float x : readBack(a, 2, 2, 2)) EXPECT_EQ(x, 0.0f);

    control::failCall(control::Call::DestroyTextureObject, 1, ErrorInvalidValue);
    // A failed destroy leaves the object live, so the handle stays valid for the second attempt.
    // freeArray behaves the same below, and the array is freed at the end.
    EXPECT_EQ(destroyTextureObject(tex), ErrorInvalidValue);
    EXPECT_EQ(control::liveTextureObjects(), 1u);
    EXPECT_EQ(destroyTextureObject(tex), Success);
    control::failCall(control::Call::FreeArray, 1, ErrorInvalidValue);
    EXPECT_EQ(freeArray(a), ErrorInvalidValue);
    EXPECT_EQ(control::liveArrays(), 1u);

    // After a device fault the array can still be freed.
    control::faultNextKernel();
    ASSERT_EQ(launchPerThread(LaunchConfig{Dim3(1), Dim3(1), 0, streamPerThread, "k"}, [](const ThreadIdx&) {}),
              Success);
    EXPECT_EQ(deviceSynchronize(), ErrorIllegalAddress);
    // New allocations are refused while the device is faulted, but freeing is not; otherwise the
    // live count could not get back to 0 for TearDown.
    EXPECT_EQ(malloc3DArray(&b, &f, makeExtent(2, 2, 2)), ErrorIllegalAddress);
    EXPECT_EQ(freeArray(a), Success);
}

}  // namespace
