// The per-thread stream.
#include "streamglobal.h"

#include "orvaexception.h"

// Turns failed runtime calls into orvaException: both raising functions clear the thread's pending
// error before they throw, and the stream wait uses the one that also carries the runtime code and
// the call's name.
void raiseRuntimeFailure(uint32_t status, const char* file, uint32_t line) {
    forgetRuntimeError();
    throw orvaException(status, file, line);
}

void raiseRuntimeFailure(uint32_t status, const char* file, uint32_t line, gpurt::Error error, const char* call) {
    forgetRuntimeError();
    throw orvaException(status, file, line, static_cast<uint32_t>(error), call);
}

void synchronizeGlobalStream() {
    gpurt::Error err = gpurt::streamSynchronize(globalStream());
    if (err != gpurt::Success)
        raiseRuntimeFailure(ORVA_EXECUTION_FAILURE, "StreamGlobal", 15, err, "cudaStreamSynchronize");
}
