// The check that follows every kernel launch.
#include "orvaexception.h"
#include "sdkparameters.h"
#include "streamglobal.h"
#include "trace.h"

void checkKernelLaunch(const char* label) {
    // With kernel trace on, a kernel that faults while running is reported
    // here, under its own label.
    if (kernelTraceEnabled()) (void)gpurt::deviceSynchronize();
    gpurt::Error err = gpurt::getLastError();
    if (err != gpurt::Success) {
        traceCudaResult(label, static_cast<int>(err));
        orvaRaise(ORVA_INTERNAL_ERROR, "cudahelpers", 26);
    }
}

void checkLaunchStatus(uint32_t status, const char* file, uint32_t line, const char* kernel) {
    const gpurt::Error err = gpurt::getLastError();
    if (err != gpurt::Success) throw orvaException(status, file, line, static_cast<uint32_t>(err), kernel);
}
