// Texture objects over linear device memory (those over arrays are made in
// arrays.cpp).  An object is a small record with the base, the element count
// and the element layout; kernels fetch through it with tex1Dfetch
// (gpurt.h).  Live objects are kept in a table so that destroy can refuse
// what is not one and tests can count them.
#include <new>

#include "gpurt/internal.h"

namespace gpurt {
using namespace internal;
using control::Call;

namespace {
constexpr size_t kMaxLinearElements = size_t(1) << 27;

Error createLinear(TextureObject* texObject, const ResourceDesc& res, const TextureDesc& tex) {
    const ChannelFormatDesc& d = res.linear.desc;
    const bool oneChannel = d.y == 0 && d.z == 0 && d.w == 0 && (d.x == 8 || d.x == 16 || d.x == 32);
    if (!oneChannel || (d.f != ChannelFormatKindSigned && d.f != ChannelFormatKindUnsigned))
        return ErrorInvalidChannelDescriptor;
    if (tex.filterMode != FilterModePoint || tex.readMode != ReadModeElementType || tex.normalizedCoords != 0)
        return ErrorInvalidValue;
    const auto base = reinterpret_cast<uintptr_t>(res.linear.devPtr);
    if (base == 0 || base % kDeviceAlignment != 0) return ErrorInvalidValue;
    const unsigned elementBytes = static_cast<unsigned>(d.x / 8);
    const size_t elements = res.linear.sizeInBytes / elementBytes;
    if (elements == 0 || elements > kMaxLinearElements) return ErrorInvalidValue;
    if (!deviceRangeLive(res.linear.devPtr, res.linear.sizeInBytes)) return ErrorInvalidValue;
    auto* t = new (std::nothrow) detail::LinearTexture{static_cast<const unsigned char*>(res.linear.devPtr), elements,
                                                       elementBytes, d.f == ChannelFormatKindSigned};
    if (!t) return ErrorMemoryAllocation;
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.textureMutex);
        s.textures.insert(t);
    }
    *texObject = static_cast<TextureObject>(reinterpret_cast<uintptr_t>(t));
    return Success;
}
}  // namespace

Error createTextureObject(TextureObject* texObject, const ResourceDesc* resDesc, const TextureDesc* texDesc,
                          const void*) {
    if (Error e = injected(Call::CreateTextureObject)) return fail(e);
    if (Error e = deviceGuard()) return fail(e);
    if (!texObject || !resDesc || !texDesc) return fail(ErrorInvalidValue);
    if (resDesc->resType == ResourceTypeArray) return fail(createArrayTexture(texObject, *resDesc, *texDesc));
    if (resDesc->resType != ResourceTypeLinear) return fail(ErrorInvalidValue);
    return fail(createLinear(texObject, *resDesc, *texDesc));
}

Error destroyTextureObject(TextureObject texObject) {
    if (Error e = injected(Call::DestroyTextureObject)) return fail(e);
    if (destroyArrayTexture(texObject)) return Success;
    const auto* t = reinterpret_cast<const detail::LinearTexture*>(static_cast<uintptr_t>(texObject));
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.textureMutex);
        if (s.textures.erase(t) == 0) return fail(ErrorInvalidValue);
    }
    delete t;
    return Success;
}

}  // namespace gpurt
