// MG demosaic for 12- and 16-bit sources: stage 1 interpolates green and
// leaves per-cell weights and greens in fourteen planes, stage 2 builds red
// and blue from them.
#pragma once

#include "debayer.h"

// Launch shapes of the MG kernels, and the sizes that init derives from the
// maximum frame.
struct DebayerKernelConfigTable {
    struct Shape {
        uint64_t width, height, pitch;
    };
    Shape shapes[11] = {{72, 40, 72}, {34, 18, 34}, {32, 16, 32}, {32, 16, 32}, {32, 16, 32}, {34, 18, 34},
                        {34, 18, 34}, {16, 16, 16}, {64, 32, 64}, {32, 16, 32}, {33, 17, 34}};
    uint64_t paddedWidth = 0, paddedHeight = 0, gridWidth = 0, gridHeight = 0;
};

// Stage-1 grid of a padded size: ceil((n - 20) / 64) columns, ceil((n - 20) / 32) rows.
inline uint64_t mgGridX(uint64_t n) { return ((n - 20) >> 6) + ((n & 63) != 20); }
inline uint64_t mgGridY(uint64_t n) { return ((n - 20) >> 5) + ((n & 31) != 20); }

// Shared-memory size per multiprocessor from which the large-tile stage-1
// kernels are used.
constexpr uint64_t kMGLargeTileSharedMem = 98304;

template <class Trait, int M>
class orvaMG16 : public orvaDebayer<Trait, M> {
public:
    void init(uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer* source,
              orvaDeviceSurfaceBuffer** destination) override;
    bool usesLargeTiles() const { return sharedMemPerMultiprocessor_ >= kMGLargeTileSharedMem; }

protected:
    void planMemory() override;
    void runKernels(uint32_t pattern, const DebayerImageDesc* src, const DebayerImageDesc* dst) override;

    DeviceBuffer<float> greenSiteWeight_[4];
    DeviceBuffer<float> verticalWeight_[4];
    DeviceBuffer<float> horizontalWeight_[4];
    DeviceBuffer<uint16_t> greenAtRed_, greenAtBlue_;
    DebayerKernelConfigTable table_;
    uint64_t sharedMemPerMultiprocessor_ = 0;
};
