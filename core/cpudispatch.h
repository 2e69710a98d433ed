// Kernel bodies compiled for AVX2 where the processor has it: the loops are
// written for the compiler to vectorise, and the body is compiled twice, for
// the baseline and for AVX2 (without fused multiply-add, so both give the
// same bits).  Bodies marked ORVA_BODY_INLINE are inlined into either.
#pragma once

#include <atomic>
#include <type_traits>

// Tests compare the vector bodies with the baseline ones: while
// forceBaselineCpu(true) is in effect every dispatch below takes the
// baseline body, as on a processor without the extensions.
inline std::atomic<bool>& baselineCpuForced() {
    static std::atomic<bool> forced{false};
    return forced;
}
inline void forceBaselineCpu(bool on) { baselineCpuForced().store(on, std::memory_order_relaxed); }
inline bool baselineCpuIsForced() { return baselineCpuForced().load(std::memory_order_relaxed); }

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVA_BODY_INLINE __attribute__((always_inline))
inline bool cpuHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has && !baselineCpuIsForced();
}
template <class F>
__attribute__((target("avx2"))) void runAvx2(const F& f) {
    f();
}
template <class F>
inline void runForCpu(const F& f) {
    if (cpuHasAvx2())
        runAvx2(f);
    else
        f();
}
// runForCpu for bodies that know the variant they are compiled for:
// f(std::true_type) runs in the AVX2 body, f(std::false_type) in the
// baseline one, so that the AVX2 body can call helpers compiled for AVX2.
template <class F>
inline void runForCpuVariant(const F& f) {
    if (cpuHasAvx2())
        runAvx2([&]() ORVA_BODY_INLINE { f(std::true_type{}); });
    else
        f(std::false_type{});
}
// The same for bodies that round every multiply-add once (std::fma): AVX2
// with FMA where the processor has both, otherwise the library's fma.
inline bool cpuHasAvx2Fma() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has && !baselineCpuIsForced();
}
template <class F>
__attribute__((target("avx2,fma"))) void runAvx2Fma(const F& f) {
    f();
}
template <class F>
inline void runForCpuFma(const F& f) {
    if (cpuHasAvx2Fma())
        runAvx2Fma(f);
    else
        f();
}
inline bool cpuHasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has && !baselineCpuIsForced();
}
#else
#define ORVA_BODY_INLINE
inline bool cpuHasAvx2() { return false; }
inline bool cpuHasAvx2Fma() { return false; }
inline bool cpuHasSsse3() { return false; }
template <class F>
inline void runForCpu(const F& f) {
    f();
}
template <class F>
inline void runForCpuVariant(const F& f) {
    f(std::false_type{});
}
template <class F>
inline void runForCpuFma(const F& f) {
    f();
}
#endif
