// The 32-bit code an application passed for a public enumeration.  C callers
// may pass any value; reading it through its bytes keeps values outside the
// enumerators' range well defined until they are refused.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

template <class E>
inline uint32_t apiEnumValue(const E& e) {
    static_assert(std::is_enum_v<E> && sizeof(E) == sizeof(uint32_t), "a 32-bit public enumeration");
    uint32_t v;
    std::memcpy(&v, &e, sizeof v);
    return v;
}
