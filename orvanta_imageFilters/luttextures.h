// Texture objects over the 65536-entry 16-bit tables of the full-range LUT
// filters, made once at Create and destroyed with the filter, and the
// device's texture alignment at which those tables are reserved.
#pragma once

#include <cstdint>

#include "gpurt/gpurt.h"

// The current device's textureAlignment (a failed query raises 14,
// imagefilterlut line 30).
uint64_t deviceTextureAlignment();

class LutTextures {
public:
    static constexpr uint64_t kTableBytes = 65536 * 2;

    LutTextures() = default;
    LutTextures(const LutTextures&) = delete;
    LutTextures& operator=(const LutTextures&) = delete;
    ~LutTextures();  // destroys exactly the objects make created

    // Makes count objects (1 to 3), object i over the table at base + i x
    // 65536 entries: linear memory, one unsigned 16-bit channel, clamp / wrap
    // / wrap addressing, point filtering, element reads, unnormalised
    // coordinates.  The first failure traces "Texture init failed" and raises
    // 14 from file at firstLine (object 0) or laterLine (the others); the
    // later objects are not tried.
    void make(const uint16_t* base, unsigned count, const char* file, uint32_t firstLine, uint32_t laterLine);

    // Object i, or 0 where none was made.
    const gpurt::TextureObject* objects() const { return objects_; }

private:
    gpurt::TextureObject objects_[3] = {0, 0, 0};
};
