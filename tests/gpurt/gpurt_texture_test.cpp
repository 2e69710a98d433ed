// Linear texture objects: fetches read the bound table (0 outside it), the
// runtime's argument checks refuse what a GPU runtime refuses, and every
// object made is counted until it is destroyed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "gpurt_fixture.h"

using namespace gpurt;

namespace {

class GpurtTexture : public Gpurt {
protected:
    void SetUp() override {
        Gpurt::SetUp();
        ASSERT_EQ(gpurt::malloc(&block_, kBlock), Success);
    }
    void TearDown() override {
        // Texture objects are checked here, before the block they are bound to is freed and before
        // the base fixture resets the runtime.
        EXPECT_EQ(control::liveTextureObjects(), 0u);
        gpurt::free(block_);
        Gpurt::TearDown();
    }
    // Fills in a description without checking anything, so the tests can also describe bad
    // pointers, sizes and formats. Only the first channel's width is set, and the others keep
    // their defaults.
    static ResourceDesc linear(void* p, size_t bytes, int bits, ChannelFormatKind kind) {
        ResourceDesc r;
        r.resType = ResourceTypeLinear;
        r.linear.devPtr = p;
        r.linear.desc.x = bits;
        r.linear.desc.f = kind;
        r.linear.sizeInBytes = bytes;
        return r;
    }
    // Eight times the 512-byte texture alignment, which leaves room for tables at aligned offsets
    // inside the block.
    static constexpr size_t kBlock = 4096;
    void* block_ = nullptr;
};

TEST_F(GpurtTexture, FetchReadsTheTableAndZeroOutside) {
    // The same bytes read as every element width and signedness; references
    // are the bytes reinterpreted on the host.
    std::vector<uint8_t> bytes(1024);
    // Since 37 is odd, any 256 consecutive bytes take on all 256 values, so signed reads meet both
    // signs. The first byte is 200, or -56 when read as signed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 200);
    auto* base = static_cast<uint8_t*>(block_) + 512;  // an aligned place inside the block
    ASSERT_EQ(gpurt::memcpy(base, bytes.data(), bytes.size(), MemcpyHostToDevice), Success);
    struct Case {
        int bits;
        ChannelFormatKind kind;
    };
    const Case cases[] = {{8, ChannelFormatKindUnsigned},  {8, ChannelFormatKindSigned},
                          {16, ChannelFormatKindUnsigned}, {16, ChannelFormatKindSigned},
                          {32, ChannelFormatKindUnsigned}, {32, ChannelFormatKindSigned}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, kind " << c.kind);
        const ResourceDesc r = linear(base, bytes.size(), c.bits, c.kind);
        const TextureDesc t;
        TextureObject tex = 0;
        ASSERT_EQ(createTextureObject(&tex, &r, &t), Success);
        EXPECT_EQ(control::liveTextureObjects(), 1u);
        // The index counts elements and not bytes: 1024 bytes hold 1024, 512 or 256 of them.
        const int n = static_cast<int>(bytes.size() * 8 / static_cast<size_t>(c.bits));
        for (int x = 0; x < n; ++x) {
            int64_t want;
            const uint8_t* p = bytes.data() + static_cast<size_t>(x) * static_cast<size_t>(c.bits / 8);
            if (c.bits == 8) {
                want = c.kind == ChannelFormatKindSigned ? int64_t(int8_t(*p)) : int64_t(*p);
            } else if (c.bits == 16) {
                uint16_t v;
                // Copying the bytes into a variable avoids reading the byte buffer through a
                // pointer of another type.
                std::memcpy(&v, p, 2);
                want = c.kind == ChannelFormatKindSigned ? int64_t(int16_t(v)) : int64_t(v);
            } else {
                uint32_t v;
                std::memcpy(&v, p, 4);
                // The cast to the signed 32-bit type comes before widening, so the sign bit is
                // extended. Widening the unsigned value directly would lose negative numbers.
                want = c.kind == ChannelFormatKindSigned ? int64_t(int32_t(v)) : int64_t(v);
            }
            ASSERT_EQ(tex1Dfetch<int64_t>(tex, x), want) << "element " << x;
        }
        // Index n is the first one outside. With 4-byte elements, 1 << 30 is a byte offset of
        // 2^32, which would wrap to 0 in 32-bit arithmetic and return the first element instead of
        // 0.
        for (int x : {-1, -1000, n, n + 1, 1 << 30}) EXPECT_EQ(tex1Dfetch<int64_t>(tex, x), 0) << "element " << x;
        // Destroying the object in each round is what lets the next round expect exactly one live
        // object.
        EXPECT_EQ(destroyTextureObject(tex), Success);
    }
}

TEST_F(GpurtTexture, FetchInsideAKernel) {
    std::vector<uint16_t> table(256);
    // Values run from 65535 down to 64770, so no entry is 0 and a zero in the output can only come
    // from a fetch outside the table.
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint16_t>(65535 - i * 3);
    ASSERT_EQ(gpurt::memcpy(block_, table.data(), 512, MemcpyHostToDevice), Success);
    const ResourceDesc r = linear(block_, 512, 16, ChannelFormatKindUnsigned);
    const TextureDesc t;
    TextureObject tex = 0;
    ASSERT_EQ(createTextureObject(&tex, &r, &t), Success);
    // The output starts at byte 1024, past the 512-byte table, and its 320 values end at byte
    // 2304, inside the block. The kernel can thus write while other threads fetch.
    auto* out = static_cast<uint32_t*>(block_) + 256;  // after the table
    const Error e = launchPerThread(LaunchConfig{Dim3(2), Dim3(160), 0, streamPerThread, "fetch"},
                                    [=](const ThreadIdx& ti) {
                                        // Two blocks of 160 threads give indices 0 to 319. From
                                        // block 1, thread 96 onwards the index is 256 or more and
                                        // the fetch lies outside the table.
                                        const unsigned i = ti.blockIdx.x * 160 + ti.threadIdx.x;
                                        out[i] = tex1Dfetch<uint32_t>(tex, static_cast<int>(i));
                                    });
    ASSERT_EQ(e, Success);
    std::vector<uint32_t> got(320);
    ASSERT_EQ(gpurt::memcpy(got.data(), out, got.size() * 4, MemcpyDeviceToHost), Success);
    // The first 256 results are the table widened to 32 bits, and the remaining 64 must be 0.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], i < 256 ? table[i] : 0u) << i;
    EXPECT_EQ(destroyTextureObject(tex), Success);
}

TEST_F(GpurtTexture, ArgumentChecks) {
    void* other = nullptr;
    ASSERT_EQ(gpurt::malloc(&other, 1024), Success);
    void* freed = nullptr;
    ASSERT_EQ(gpurt::malloc(&freed, 1024), Success);
    // The address is kept after the free to show that a block no longer live cannot be bound.
    ASSERT_EQ(gpurt::free(freed), Success);
    void* pinned = nullptr;
    ASSERT_EQ(mallocHost(&pinned, 1024), Success);
    std::vector<uint8_t> host(2048);
    auto* b = static_cast<uint8_t*>(block_);
    const ChannelFormatKind u = ChannelFormatKindUnsigned;
    struct Case {
        const char* what;
        ResourceDesc res;
        TextureDesc tex;
        Error want;
    };
    // Each of these descriptions departs from a valid one in a single field, so a refusal can only
    // come from that field.
    TextureDesc linearFilter;
    linearFilter.filterMode = FilterModeLinear;
    TextureDesc normalised;
    normalised.readMode = ReadModeNormalizedFloat;
    TextureDesc normCoords;
    normCoords.normalizedCoords = 1;
    // The linear fields stay valid, so it is the resource type alone that must be refused.
    ResourceDesc array = linear(b, 256, 8, u);
    array.resType = ResourceTypeArray;
    ResourceDesc twoChannels = linear(b, 256, 8, u);
    twoChannels.linear.desc.y = 8;
    // Alignment and range are tested apart. Offset 256 lies inside the block but is only half the
    // alignment, while 3584 is aligned, yet 3584 + 1024 = 4608 runs past 4096. Formats the runtime
    // cannot fetch have their own error, different from the one for bad pointers and sizes.
    const Case cases[] = {
        {"null pointer", linear(nullptr, 256, 8, u), {}, ErrorInvalidValue},
        {"not on the alignment", linear(b + 4, 256, 8, u), {}, ErrorInvalidValue},
        {"half the alignment", linear(b + 256, 256, 8, u), {}, ErrorInvalidValue},
        {"past the block", linear(b, kBlock + 1, 8, u), {}, ErrorInvalidValue},
        {"tail past the block", linear(b + 3584, 1024, 8, u), {}, ErrorInvalidValue},
        {"freed block", linear(freed, 256, 8, u), {}, ErrorInvalidValue},
        {"page-locked host block", linear(pinned, 256, 8, u), {}, ErrorInvalidValue},
        {"pageable host memory", linear(host.data(), 256, 8, u), {}, ErrorInvalidValue},
        {"no bytes", linear(b, 0, 8, u), {}, ErrorInvalidValue},
        {"less than one element", linear(b, 3, 32, u), {}, ErrorInvalidValue},
        {"array resource", array, {}, ErrorInvalidValue},
        {"linear filtering", linear(b, 256, 8, u), linearFilter, ErrorInvalidValue},
        {"normalised read", linear(b, 256, 8, u), normalised, ErrorInvalidValue},
        {"normalised coordinates", linear(b, 256, 8, u), normCoords, ErrorInvalidValue},
        {"float channel", linear(b, 256, 32, ChannelFormatKindFloat), {}, ErrorInvalidChannelDescriptor},
        {"12-bit channel", linear(b, 256, 12, u), {}, ErrorInvalidChannelDescriptor},
        {"two channels", twoChannels, {}, ErrorInvalidChannelDescriptor},
    };
    for (const Case& c : cases) {
        // A marker value instead of 0 shows whether a refused call wrote the handle.
        TextureObject tex = 0x55;
        EXPECT_EQ(createTextureObject(&tex, &c.res, &c.tex), c.want) << c.what;
        EXPECT_EQ(tex, 0x55u) << c.what << ": out-pointer written";
        EXPECT_EQ(getLastError(), c.want) << c.what;
        EXPECT_EQ(control::liveTextureObjects(), 0u) << c.what;
    }
    const ResourceDesc ok = linear(b, 256, 8, u);
    const TextureDesc t;
    TextureObject tex = 0;
    // Each of the three pointers is null in turn while the other two are valid.
    EXPECT_EQ(createTextureObject(nullptr, &ok, &t), ErrorInvalidValue);
    EXPECT_EQ(createTextureObject(&tex, nullptr, &t), ErrorInvalidValue);
    EXPECT_EQ(createTextureObject(&tex, &ok, nullptr), ErrorInvalidValue);
    // The whole block and a second block are fine.
    ASSERT_EQ(createTextureObject(&tex, &ok, &t), Success);
    TextureObject tex2 = 0;
    // Here the table covers its block exactly, 1024 bytes, so a range check that is off by one
    // would refuse it.
    const ResourceDesc whole = linear(other, 1024, 32, ChannelFormatKindSigned);
    ASSERT_EQ(createTextureObject(&tex2, &whole, &t), Success);
    EXPECT_NE(tex, tex2);
    EXPECT_EQ(control::liveTextureObjects(), 2u);
    EXPECT_EQ(destroyTextureObject(tex), Success);
    // The second object is still live at this point, so a destroyed handle has to be told apart
    // from a live one.
    EXPECT_EQ(destroyTextureObject(tex), ErrorInvalidValue);  // not live any more
    EXPECT_EQ(destroyTextureObject(0), ErrorInvalidValue);
    EXPECT_EQ(destroyTextureObject(tex2), Success);
    EXPECT_EQ(control::liveTextureObjects(), 0u);
    // The extra blocks are freed only after both objects are gone, and must be freed here because
    // the fixture counts them as leaks otherwise.
    gpurt::free(other);
    freeHost(pinned);
}

TEST_F(GpurtTexture, InjectedFailureMakesNothing) {
    const ResourceDesc r = linear(block_, 256, 8, ChannelFormatKindUnsigned);
    const TextureDesc t;
    TextureObject tex = 0;
    // The injected error hits the next call only, so the same valid arguments succeed right after
    // it. That shows the failed call left nothing behind.
    control::failCall(control::Call::CreateTextureObject, 1, ErrorMemoryAllocation);
    EXPECT_EQ(createTextureObject(&tex, &r, &t), ErrorMemoryAllocation);
    EXPECT_EQ(tex, 0u);
    EXPECT_EQ(control::liveTextureObjects(), 0u);
    ASSERT_EQ(createTextureObject(&tex, &r, &t), Success);
    control::failCall(control::Call::DestroyTextureObject, 1, ErrorUnknown);
    // A failed destroy must leave the handle usable. The retry below depends on this, and so does
    // TearDown, which expects no live objects.
    EXPECT_EQ(destroyTextureObject(tex), ErrorUnknown);
    EXPECT_EQ(control::liveTextureObjects(), 1u);  // still live: it can be destroyed again
    EXPECT_EQ(destroyTextureObject(tex), Success);
}

}  // namespace
