// Resizer tests: a component on a surface of its own, images in and out,
// and Pillow's resize of the same images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "common/orva_test_support.h"
#include "geometry/geometry_fixture.h"
#include "orvanta_sdk.h"
#include "surfaceformat.h"

namespace resizetest {

using geomtest::HostImage;

// A resizer on a source surface of its own.
struct Resizer {
    orvatest::OwnedSurface src;
    orvaResizerHandle_t handle = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    orvaStatus_t created;

    Resizer(uint32_t format, uint32_t maxSrcW, uint32_t maxSrcH, uint32_t maxDstW, uint32_t maxDstH,
            double maxScale)
        : src(format, maxSrcW, maxSrcH),
          created(orvaResizerCreate(&handle, maxSrcW, maxSrcH, maxDstW, maxDstH, maxScale, 0.0f, 0.0f, src.handle(),
                                    &dst)) {}
    ~Resizer() {
        if (created == ORVA_OK) {
            EXPECT_EQ(orvaResizerDestroy(handle), ORVA_OK);
        }
    }
    Resizer(const Resizer&) = delete;
    Resizer& operator=(const Resizer&) = delete;

    // Uploads img as the source at its size.
    void put(const HostImage& img) {
        src.surface.setSize(img.width, img.height);
        geomtest::upload(src.surface, img);
    }
    orvaStatus_t stretch(uint32_t W, uint32_t H) {
        return orvaResizerTransformStretch(handle, ORVA_LANCZOS, src.surface.width, src.surface.height, W, H);
    }
    // The destination's current image.
    HostImage result() const { return geomtest::imageIn(geomtest::readAll(*dst), *dst); }
};

// Samples of plane p of an image, packed (no padding), as bytes.
inline std::vector<uint8_t> packedPlane(const HostImage& img, uint32_t p) {
    const uint32_t used = img.width * geomtest::pixelBytes(img.format);
    std::vector<uint8_t> out;
    out.reserve(size_t(used) * img.height);
    for (uint32_t y = 0; y < img.height; ++y) out.insert(out.end(), img.row(p, y), img.row(p, y) + used);
    return out;
}

// Pillow's resize of each plane of img to W x H (see pillow_reference.py);
// one result per plane, packed; empty when the script did not run.
struct PillowJob {
    HostImage in;
    uint32_t W, H;
    std::vector<std::vector<uint8_t>> planes;
};

inline const char* pillowKind(uint32_t format) {
    switch (format) {
        case ORVA_I8: return "L";
        case ORVA_RGB8: return "RGB";
        case ORVA_I12:
        case ORVA_RGB12_PLANAR: return "F4095";
        default: return "F65535";
    }
}

inline void runPillow(std::vector<PillowJob>& jobs) {
    // Test processes may run side by side: the files are named by test and process.
    const std::string dir = ::testing::TempDir() + "orva_resize_" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                            std::to_string(getpid()) + "_";
    const std::string list = dir + "jobs.txt";
    std::vector<std::string> files;
    {
        std::ofstream l(list);
        for (size_t i = 0; i < jobs.size(); ++i)
            for (uint32_t p = 0; p < jobs[i].in.planes; ++p) {
                const std::string stem = dir + std::to_string(i) + "_" + std::to_string(p);
                const std::vector<uint8_t> bytes = packedPlane(jobs[i].in, p);
                std::ofstream(stem + ".in", std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
                l << stem << ".in " << jobs[i].in.width << " " << jobs[i].in.height << " " << jobs[i].W << " "
                  << jobs[i].H << " " << pillowKind(jobs[i].in.format) << " " << stem << ".out\n";
                files.push_back(stem + ".in");
                files.push_back(stem + ".out");
            }
    }
    const std::string cmd = std::string("/usr/bin/python3 ") + ORVA_RESIZE_TEST_DIR + "/pillow_reference.py " + list;
    const bool ran = std::system(cmd.c_str()) == 0;
    for (size_t i = 0; i < jobs.size(); ++i)
        for (uint32_t p = 0; p < jobs[i].in.planes; ++p) {
            const std::string out = dir + std::to_string(i) + "_" + std::to_string(p) + ".out";
            std::ifstream f(out, std::ios::binary);
            std::vector<uint8_t> v((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            jobs[i].planes.push_back(ran ? v : std::vector<uint8_t>());
        }
    for (const std::string& f : files) std::remove(f.c_str());
    std::remove(list.c_str());
}

// Largest difference between two packed planes of samples (1 or 2 bytes);
// SIZE_MAX when their lengths differ.
inline uint32_t maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t sampleBytes,
                              size_t* where = nullptr) {
    if (a.size() != b.size()) return UINT32_MAX;
    uint32_t worst = 0;
    for (size_t i = 0; i + sampleBytes <= a.size(); i += sampleBytes) {
        const int va = sampleBytes == 1 ? a[i] : a[i] | a[i + 1] << 8;
        const int vb = sampleBytes == 1 ? b[i] : b[i] | b[i + 1] << 8;
        const uint32_t d = uint32_t(std::abs(va - vb));
        if (d > worst) {
            worst = d;
            if (where) *where = i / sampleBytes;
        }
    }
    return worst;
}

// Samples of two packed planes of the same length more than limit apart.
inline size_t countAbove(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t sampleBytes,
                         uint32_t limit) {
    size_t n = 0;
    for (size_t i = 0; i + sampleBytes <= a.size() && i + sampleBytes <= b.size(); i += sampleBytes) {
        const int va = sampleBytes == 1 ? a[i] : a[i] | a[i + 1] << 8;
        const int vb = sampleBytes == 1 ? b[i] : b[i] | b[i + 1] << 8;
        n += uint32_t(std::abs(va - vb)) > limit;
    }
    return n;
}

}  // namespace resizetest
