// The library-wide state of the denoise library and the bridge to the main
// library's trace and switches.  At load the library makes a trace handle
// with a per-thread table of its own and no file; orvaDenoiseLibraryInit
// adopts the main library's file (one reference, taken once), table and
// LUT-dump setting, and its flag block, whose byte 0 (interface
// synchronisation) the transforms read at every call.  At unload the
// handle lets go of its references: the file and the table are counted
// heap objects, so either library may be unloaded first.
#include "orvanta_denoise.h"
#include "sdkparameters.h"
#include "trace.h"
#include "tracefile.h"

namespace {

void initDenoiseTraceGlobals() { initTraceHandle(libraryTraceHandle(), nullptr); }

struct DenoiseTraceState {
    DenoiseTraceState() { initDenoiseTraceGlobals(); }
    ~DenoiseTraceState() {
        adoptFlagBlock(nullptr);
        releaseTraceHandle(libraryTraceHandle());
    }
};

DenoiseTraceState gDenoiseTraceState;

}  // namespace

ORVA_API orvaStatus_t orvaDenoiseLibraryInit(orvaSdkParametersHandle_t sdkParameters) {
    try {
        auto* record = static_cast<orvaSdkParameters*>(sdkParameters);
        if (!record) orvaRaise(ORVA_INVALID_HANDLE, "handlesignature", 28);
        record->signature.check();
        if (record->trace) adoptTraceHandle(libraryTraceHandle(), *record->trace);
        adoptFlagBlock(record->flags);
        traceFormatText("Library Name: %s\n", "Orvanta J2K Encoder");
        traceFormatText("Library Version: %s\n", "3.0.1.0");
        traceFormatText("Product Version: %s\n", "0.15.0.0");
        return ORVA_OK;
    } catch (const orvaException& e) {
        return static_cast<orvaStatus_t>(e.status());
    } catch (...) {
        return static_cast<orvaStatus_t>(ORVA_STATUS_UNEXPECTED);
    }
}
