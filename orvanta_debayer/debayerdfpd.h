// DFPD demosaic components: 12/16-bit sources (two kernels and four
// half-resolution planes) and 8-bit sources (one kernel).
#pragma once

#include "debayer.h"

// Adds the DFPD demosaic to the base debayer class. The 16-bit variant sizes its half-resolution
// planes for the largest frame in init, reserves them in planMemory and recomputes their geometry
// for each frame in runKernels; the 8-bit variant adds no planes.
template <class Trait, int M>
class orvaDFPD8 : public orvaDebayer<Trait, M> {
protected:
    void runKernels(uint32_t pattern, const DebayerImageDesc* src, const DebayerImageDesc* dst) override;
};

// Per-cell planes of the green kernel: one cell per 2x2 pattern cell.
struct DfpdPlaneGeometry {
    uint64_t width = 0, height = 0, rowShift = 0, tileWidth = 0, tileHeight = 0;
    // Width 1920 with a 64-sample tile gives 1989 >> 1 = 994 cells, hence a green pitch of
    // align128(1988) = 2048 bytes.
    uint64_t halfW() const { return (width + 5 + tileWidth) >> 1; }
    uint64_t halfH() const { return (height + 5 + tileHeight + rowShift) >> 1; }
    uint64_t greenPitch() const { return align128(2 * halfW()); }     // bytes
    // The kernels pack eight directions to a byte but also limit cell columns by this pitch, so
    // dividing it by eight would drop cells.
    uint64_t directionPitch() const { return align128(halfW()); }     // bytes
};

template <class Trait, int M>
class orvaDFPD16 : public orvaDebayer<Trait, M> {
public:
    orvaDFPD16(uint64_t tileWidth, uint64_t tileHeight) : tile_{tileWidth, tileHeight} {}
    void init(uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer* source,
              orvaDeviceSurfaceBuffer** destination) override {
        // Must be set before planMemory reads it. Row shift 1 is the larger of the two the kernels
        // use, so the planes fit every pattern.
        geometry_ = DfpdPlaneGeometry{maxWidth, maxHeight, 1, tile_[0], tile_[1]};
        orvaDebayer<Trait, M>::init(maxWidth, maxHeight, source, destination);
    }

protected:
    void planMemory() override {
        orvaDebayer<Trait, M>::planMemory();
        const uint64_t rows = geometry_.halfH();
        // Halved because the pitch is in bytes and the buffer holds 16-bit elements.
        reserve(this->memSpace, greenAtRed_, geometry_.greenPitch() / 2 * rows);
        reserve(this->memSpace, greenAtBlue_, geometry_.greenPitch() / 2 * rows);
        reserve(this->memSpace, directionAtRed_, geometry_.directionPitch() * rows);
        reserve(this->memSpace, directionAtBlue_, geometry_.directionPitch() * rows);
    }
    void runKernels(uint32_t pattern, const DebayerImageDesc* src, const DebayerImageDesc* dst) override;

    uint64_t tile_[2];
    DfpdPlaneGeometry geometry_;
    DeviceBuffer<uint16_t> greenAtRed_, greenAtBlue_;
    DeviceBuffer<uint8_t> directionAtRed_, directionAtBlue_;
};
