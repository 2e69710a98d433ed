// Rotation by 180 degrees.
#include "geometrylaunch.h"
#include "mirrorkernels.h"

void launchRotate180(uint32_t format, const GeometryPlanes& planes, uint32_t sPW, uint32_t dPW, uint32_t width,
                     uint32_t height) {
    queueMirrorPlanes<true>(format, planes, sPW, dPW, width, height, "Rotate180", 306);
}
