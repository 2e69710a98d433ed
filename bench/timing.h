// Wall times and medians of the benchmarks that time a component and its
// peer side by side.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchside {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Wall time of f in milliseconds.
template <class F>
double millis(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace benchside
