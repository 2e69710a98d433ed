// Helpers of the denoise tests: float planes in device memory and test
// images.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "common/orva_test_support.h"

namespace denoisetest {

// count floats of device memory, with the host copy in and out.
class DeviceFloats {
public:
    explicit DeviceFloats(size_t count) : count_(count) {
        EXPECT_EQ(gpurt::malloc(reinterpret_cast<void**>(&p_), count * sizeof(float)), gpurt::Success);
    }
    DeviceFloats(const std::vector<float>& host) : DeviceFloats(host.size()) { upload(host); }
    ~DeviceFloats() { gpurt::free(p_); }
    DeviceFloats(const DeviceFloats&) = delete;
    DeviceFloats& operator=(const DeviceFloats&) = delete;
    float* get() { return p_; }
    void upload(const std::vector<float>& host) {
        ASSERT_EQ(gpurt::memcpy(p_, host.data(), host.size() * sizeof(float), gpurt::MemcpyHostToDevice),
                  gpurt::Success);
    }
    std::vector<float> download(size_t n) const {
        EXPECT_EQ(gpurt::streamSynchronize(gpurt::streamPerThread), gpurt::Success);
        std::vector<float> host(n);
        EXPECT_EQ(gpurt::memcpy(host.data(), p_, n * sizeof(float), gpurt::MemcpyDeviceToHost), gpurt::Success);
        return host;
    }
    std::vector<float> download() const { return download(count_); }

private:
    float* p_ = nullptr;
    size_t count_;
};

// A plane of w x h values with structure and noise in [lo, hi).
inline std::vector<float> testPlane(int w, int h, uint32_t seed, float lo = -128.0f, float hi = 127.0f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(lo, hi);
    std::vector<float> v(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v[size_t(y) * w + x] = u(rng);
    return v;
}

}  // namespace denoisetest
