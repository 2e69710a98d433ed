// The replaceable source surface.
#include "component.h"
#include "trace.h"

void AttachableComponent::attach(orvaDeviceSurfaceBuffer* newSource, TraceHandle&) {
    if (newSource->maxWidth != source->maxWidth) {
        traceLine("Input width does not match surface width");
        orvaRaise(ORVA_INVALID_SIZE, "attachablecomponent", 22);
    }
    if (newSource->maxHeight != source->maxHeight) {
        traceLine("Input height does not match surface height");
        orvaRaise(ORVA_INVALID_SIZE, "attachablecomponent", 26);
    }
    if (newSource->surfaceFmt != source->surfaceFmt) {
        traceSurfaceFormat("Unsupported surface format", source->surfaceFmt);
        orvaRaise(ORVA_UNSUPPORTED_SURFACE, "attachablecomponent", 31);
    }
    source = newSource;
}
