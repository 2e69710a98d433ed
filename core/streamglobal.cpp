// The per-thread stream.
#include "streamglobal.h"

#include "orvaexception.h"

void synchronizeGlobalStream() {
    gpurt::Error err = gpurt::streamSynchronize(globalStream());
    if (err != gpurt::Success)
        throw orvaException(ORVA_EXECUTION_FAILURE, "StreamGlobal", 15, static_cast<uint32_t>(err),
                            "cudaStreamSynchronize");
}
