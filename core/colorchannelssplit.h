// Interleaved R, G, B 16-bit samples (formats 7 and 8) split into three planes.
#pragma once

#include <cstdint>

// Planes of planePitch bytes a row; raises 14 for another format.
int launchColorChannelSplit(uint32_t format, void* plane0, void* plane1, void* plane2, uint32_t planePitch,
                            const void* src, uint32_t srcPitch, uint32_t width, uint32_t height);
