/*
 * Computes the pitches, chroma sizes and total bytes of a staged frame. plan must run before the
 * first resize, because totalBytes reads yPitch and height, which hold the maximum only until
 * then.
 */
#include "ycbcrdevicebufferbase.h"

#include "orvaexception.h"
#include "sdiformat.h"

// The chroma fields start at 0 because the virtual functions that give them cannot be reached from
// a base constructor; plan fills them.
YCbCrDeviceBufferBase::YCbCrDeviceBufferBase(uint32_t maxW, uint32_t maxH, uint32_t bps)
    : maxWidth(maxW),
      maxHeight(maxH),
      width(maxW),
      cWidth(0),
      height(maxH),
      cHeight(0),
      yPitch(uint32_t(roundUp4(uint64_t(bps) * maxW))),
      cPitch(0),
      bytesPerSample(bps) {}

void YCbCrDeviceBufferBase::resize(uint32_t w, uint32_t h) {
    if (w > maxWidth || h > maxHeight) orvaRaise(ORVA_INVALID_SIZE, "ycbcrdevicebufferbase", 84);
    width = w;
    height = h;
    yPitch = uint32_t(roundUp4(uint64_t(bytesPerSample) * w));
    cWidth = chromaWidth(w);
    cHeight = chromaHeight(h);
    cPitch = chromaPitch(w);
}

void YCbCrDeviceBufferBase::plan(MemSpace& space) {
    cPitch = chromaPitch(maxWidth);
    cWidth = chromaWidth(maxWidth);
    cHeight = chromaHeight(maxHeight);
    reserve(space, memory, totalBytes());
}

uint32_t YCbCr444DeviceBufferPlanar::chromaPitch(uint32_t w) const {
    return uint32_t(roundUp4(uint64_t(bytesPerSample) * w));
}
uint64_t YCbCr444DeviceBufferPlanar::totalBytes() const {
    return uint64_t(yPitch) * height + 2 * uint64_t(cPitch) * cHeight;
}

uint32_t YCbCr420DeviceBufferPlanar::chromaPitch(uint32_t w) const {
    // Rounds the halved width up before padding: 5 samples of one byte give 3, then pitch 4.
    return uint32_t(roundUp4(uint64_t(bytesPerSample) * ((uint64_t(w) + 1) / 2)));
}
uint64_t YCbCr420DeviceBufferPlanar::totalBytes() const {
    return uint64_t(yPitch) * height + 2 * uint64_t(cPitch) * cHeight;
}

uint32_t YCbCr420DeviceBufferMixed::chromaPitch(uint32_t w) const {
    return uint32_t(roundUp4(uint64_t(bytesPerSample) * w));
}
uint64_t YCbCr420DeviceBufferMixed::totalBytes() const {
    // One interleaved plane, so the chroma term is not doubled: 8-bit 1920 x 1080 takes 2073600 +
    // 1036800 bytes.
    return uint64_t(yPitch) * height + uint64_t(cPitch) * cHeight;
}
