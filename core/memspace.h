// Device memory spaces: a component plans all its buffers, then makes one
// allocation for all of them.  Buffers are addressed as base plus offset, so
// they can be planned before the base exists.
#pragma once

#include <cstdint>

#include "orvaexception.h"

struct MemSpace {
    uint64_t base = 0;            // device address of the allocation, 0 while none
    uint64_t size = 0;            // bytes reserved so far: offset of the next reservation
    uint32_t allocatedBytes = 0;  // low 32 bits of size, set at allocation

    MemSpace() = default;
    // A space that still holds its block (its owner was never finished, or
    // did not release it) frees it quietly.
    ~MemSpace();
    MemSpace(const MemSpace&) = delete;
    MemSpace& operator=(const MemSpace&) = delete;

    // Reserves bytes rounded up to 128 and returns the offset.  A plan that
    // cannot be described by the 32-bit allocation size raises ORVA_INVALID_SIZE.
    uint64_t reserveBytes(uint64_t bytes);
    // As reserveBytes, the offset first raised to a multiple of alignment (a
    // multiple of 128, e.g. the device's textureAlignment); the skipped bytes
    // stay unused.  An alignment of 0 or one that is not a multiple of 128 is
    // ORVA_INTERNAL_ERROR.
    uint64_t reserveBytesAligned(uint64_t bytes, uint64_t alignment);
    void allocate();  // one device allocation of size (nothing when 0)
    void release();   // frees the allocation; 14 when the free fails
};

struct PinnedMemSpace {
    uint64_t base = 0;  // page-locked host address
    uint64_t size = 0;
    uint32_t allocatedBytes = 0;

    PinnedMemSpace() = default;
    ~PinnedMemSpace();
    PinnedMemSpace(const PinnedMemSpace&) = delete;
    PinnedMemSpace& operator=(const PinnedMemSpace&) = delete;

    uint64_t reserveBytes(uint64_t bytes);
    void allocate();
    void release();
};

// A buffer of count elements of T inside a MemSpace or PinnedMemSpace.
template <class T>
struct DeviceBuffer {
    uint64_t* cell = nullptr;  // the owning space's base field; null while unplaced
    uint64_t offset = 0;       // bytes
    uint64_t count = 0;        // elements

    T* data() const {
        if (!cell) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", 152);
        return reinterpret_cast<T*>(*cell + offset);
    }
    uint64_t bytes() const { return count * sizeof(T); }
    bool placed() const { return cell != nullptr; }
};

template <class T, class Space>
inline void reserve(Space& space, DeviceBuffer<T>& buf, uint64_t count) {
    if (count != 0 && count > UINT64_MAX / sizeof(T)) orvaRaise(ORVA_INVALID_SIZE, "memspace", 20);
    buf.offset = space.reserveBytes(count * sizeof(T));
    buf.cell = &space.base;
    buf.count = count;
}

// reserve at an offset that is a multiple of alignment.
template <class T>
inline void reserveAligned(MemSpace& space, DeviceBuffer<T>& buf, uint64_t count, uint64_t alignment) {
    if (count != 0 && count > UINT64_MAX / sizeof(T)) orvaRaise(ORVA_INVALID_SIZE, "memspace", 20);
    buf.offset = space.reserveBytesAligned(count * sizeof(T), alignment);
    buf.cell = &space.base;
    buf.count = count;
}
