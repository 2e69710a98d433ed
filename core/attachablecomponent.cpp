// The replaceable source surface.
#include "component.h"
#include "trace.h"

// Checks the sizes and format of surfaces against a component's limits and lets a component switch
// to another source surface. Each size check tests the width, then the height, traces the reason
// and raises, so only the first mismatch is reported. The caller passes the file and lines that
// the exception carries, which lets many components share these checks.
void checkMaxComponentSize(uint32_t maxWidth, uint32_t maxHeight, const char* file, uint32_t widthLine,
                           uint32_t heightLine) {
    if (maxWidth > kMaxComponentSize) {
        traceLine("MaxWidth exceeds max component width");
        orvaRaise(ORVA_INVALID_SIZE, file, widthLine);
    }
    if (maxHeight > kMaxComponentSize) {
        traceLine("MaxHeight exceeds max component height");
        orvaRaise(ORVA_INVALID_SIZE, file, heightLine);
    }
}

void checkSizeWithin(uint32_t width, uint32_t maxWidth, uint32_t height, uint32_t maxHeight, uint32_t status,
                     const char* file, uint32_t widthLine, uint32_t heightLine) {
    // Only the upper limit counts: a smaller or equal size passes.
    if (width > maxWidth) {
        traceLine("Input width does not match surface width");
        orvaRaise(status, file, widthLine);
    }
    if (height > maxHeight) {
        traceLine("Input height does not match surface height");
        orvaRaise(status, file, heightLine);
    }
}

void checkSizeMatches(uint32_t width, uint32_t expectedWidth, uint32_t height, uint32_t expectedHeight,
                      uint32_t status, const char* file, uint32_t widthLine, uint32_t heightLine) {
    if (width != expectedWidth) {
        traceLine("Input width does not match surface width");
        orvaRaise(status, file, widthLine);
    }
    if (height != expectedHeight) {
        traceLine("Input height does not match surface height");
        orvaRaise(status, file, heightLine);
    }
}

void checkSourceChange(const orvaDeviceSurfaceBuffer& current, const orvaDeviceSurfaceBuffer& next,
                       uint32_t tracedFormat, const SourceChangeSites& sites) {
    // Only the maxima and the format are compared; nothing else about the two surfaces is looked
    // at.
    checkSizeMatches(next.maxWidth, current.maxWidth, next.maxHeight, current.maxHeight, ORVA_INVALID_SIZE,
                     sites.file, sites.widthLine, sites.heightLine);
    if (next.surfaceFmt != current.surfaceFmt) {
        traceSurfaceFormat("Unsupported surface format", tracedFormat);
        orvaRaise(ORVA_UNSUPPORTED_SURFACE, sites.file, sites.formatLine);
    }
}

void AttachableComponent::attach(orvaDeviceSurfaceBuffer* newSource, TraceHandle&) {
    // This runs before the pointer changes, so a refused surface leaves the old source attached.
    checkSourceChange(*source, *newSource, source->surfaceFmt, {"attachablecomponent", 22, 26, 31});
    // Only the pointer is kept: the surface is not copied and has to outlive its use here.
    source = newSource;
}
