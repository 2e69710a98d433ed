/*
 * Puts texture objects over consecutive 65536-entry tables in device memory and ties their
 * lifetime to a LutTextures instance. make fills objects_ slot by slot and raises at the first
 * failure; the slots already filled stay for the destructor to release. The tables themselves are
 * not owned here.
 */
#include "luttextures.h"

#include "orvaexception.h"
#include "trace.h"

uint64_t deviceTextureAlignment() {
    int device = 0;
    gpurt::DeviceProp prop{};
    // A reported alignment of 0 counts as a failed query, so no caller receives 0.
    if (gpurt::getDevice(&device) != gpurt::Success || gpurt::getDeviceProperties(&prop, device) != gpurt::Success ||
        prop.textureAlignment == 0)
        orvaRaise(ORVA_INTERNAL_ERROR, "imagefilterlut", 30);
    return prop.textureAlignment;
}

LutTextures::~LutTextures() {
    for (gpurt::TextureObject& t : objects_)
        if (t) {
            gpurt::destroyTextureObject(t);
            t = 0;
        }
}

void LutTextures::make(const uint16_t* base, unsigned count, const char* file, uint32_t firstLine, uint32_t laterLine) {
    for (unsigned i = 0; i < count && i < 3; ++i) {
        gpurt::ResourceDesc res;
        res.resType = gpurt::ResourceTypeLinear;
        // The step is in 16-bit entries: object 2 starts 131072 entries, or 262144 bytes, after
        // base.
        res.linear.devPtr = const_cast<uint16_t*>(base) + size_t(i) * 65536;
        res.linear.desc.x = 16;
        res.linear.desc.f = gpurt::ChannelFormatKindUnsigned;
        res.linear.sizeInBytes = kTableBytes;
        gpurt::TextureDesc tex;
        tex.addressMode[0] = gpurt::AddressModeClamp;
        tex.addressMode[1] = gpurt::AddressModeWrap;
        tex.addressMode[2] = gpurt::AddressModeWrap;
        tex.filterMode = gpurt::FilterModePoint;
        tex.readMode = gpurt::ReadModeElementType;
        tex.normalizedCoords = 0;
        gpurt::TextureObject made = 0;
        if (gpurt::createTextureObject(&made, &res, &tex, nullptr) != gpurt::Success || made == 0) {
            gpurt::getLastError();  // the failure is reported by the raise
            traceLine("Texture init failed");
            orvaRaise(ORVA_INTERNAL_ERROR, file, i == 0 ? firstLine : laterLine);
        }
        // Stored only after success, so a nonzero slot is a live object.
        objects_[i] = made;
    }
}
