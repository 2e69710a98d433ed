// The rotation dispatcher and the launchers of the rotations by 90 degrees.
#include "core/orvaexception.h"
#include "core/streamglobal.h"
#include "core/surfaceformat.h"
#include "geometrylaunch.h"
#include "rotate90.h"

namespace {

template <bool Right>
void launchRotate90(uint32_t format, bool flopped, const GeometryPlanes& planes, uint32_t sPW, uint32_t width,
                    uint32_t height, uint32_t line) {
    const char* file = Right ? "Rotate90Right" : "Rotate90Left";
    const uint32_t n = geometryPlanes(format);
    if (n == 0) orvaRaise(ORVA_INTERNAL_ERROR, file, line);
    // The rotated rows are height pixels long.
    const uint32_t dPW = surfacePitch(format, height) / 4;
    for (uint32_t i = 0; i < n; ++i) {
        const Rotate90Args a{planes.src[i], sPW, planes.dst[i], dPW, width, height};
        if (format == ORVA_I8) {
            if (Right) {
                if (flopped) queueRotate90<Rotate90RightGrayKernel<16, 16, true>>("Rotate90RightGrayKernel", a);
                else queueRotate90<Rotate90RightGrayKernel<16, 16, false>>("Rotate90RightGrayKernel", a);
            } else {
                if (flopped) queueRotate90<Rotate90LeftGrayKernel<16, 16, true>>("Rotate90LeftGrayKernel", a);
                else queueRotate90<Rotate90LeftGrayKernel<16, 16, false>>("Rotate90LeftGrayKernel", a);
            }
        } else if (format == ORVA_RGB8) {
            if (Right) {
                if (flopped) queueRotate90<Rotate90RightColorKernel<16, 16, true>>("Rotate90RightColorKernel", a);
                else queueRotate90<Rotate90RightColorKernel<16, 16, false>>("Rotate90RightColorKernel", a);
            } else {
                if (flopped) queueRotate90<Rotate90LeftColorKernel<16, 16, true>>("Rotate90LeftColorKernel", a);
                else queueRotate90<Rotate90LeftColorKernel<16, 16, false>>("Rotate90LeftColorKernel", a);
            }
        } else {
            if (Right) {
                if (flopped) queueRotate90<Rotate90Right16Kernel<16, 16, true>>("Rotate90Right16Kernel", a);
                else queueRotate90<Rotate90Right16Kernel<16, 16, false>>("Rotate90Right16Kernel", a);
            } else {
                if (flopped) queueRotate90<Rotate90Left16Kernel<16, 16, true>>("Rotate90Left16Kernel", a);
                else queueRotate90<Rotate90Left16Kernel<16, 16, false>>("Rotate90Left16Kernel", a);
            }
        }
    }
}

}  // namespace

void launchRotate90Left(uint32_t format, bool flopped, const GeometryPlanes& planes, uint32_t sPW, uint32_t,
                        uint32_t width, uint32_t height) {
    launchRotate90<false>(format, flopped, planes, sPW, width, height, 129);
}

void launchRotate90Right(uint32_t format, bool flopped, const GeometryPlanes& planes, uint32_t sPW, uint32_t,
                         uint32_t width, uint32_t height) {
    launchRotate90<true>(format, flopped, planes, sPW, width, height, 128);
}

void launchRotate(uint32_t format, uint32_t type, const GeometryPlanes& planes, uint32_t srcPitch,
                  uint32_t dstPitch, uint32_t width, uint32_t height) {
    if (srcPitch % 4 != 0) orvaRaise(ORVA_UNAPPLICABLE_OPERATION, "rotate", 40);
    const uint32_t sPW = srcPitch / 4, dPW = dstPitch / 4;
    switch (type) {
        case ORVA_AFFINE_ROTATION_180:
            launchRotate180(format, planes, sPW, dPW, width, height);
            break;
        case ORVA_AFFINE_ROTATION_90_LEFT:
        case ORVA_AFFINE_ROTATION_90_LEFT_FLOPPED:
            launchRotate90Left(format, type == ORVA_AFFINE_ROTATION_90_LEFT_FLOPPED, planes, sPW, dPW, width, height);
            break;
        case ORVA_AFFINE_ROTATION_90_RIGHT:
        case ORVA_AFFINE_ROTATION_90_RIGHT_FLOPPED:
            launchRotate90Right(format, type == ORVA_AFFINE_ROTATION_90_RIGHT_FLOPPED, planes, sPW, dPW, width,
                                height);
            break;
        default:
            orvaRaise(ORVA_INTERNAL_ERROR, "rotate", 78);
    }
    checkKernelLaunch("Rotate");
}
