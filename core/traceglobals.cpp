// The main library's trace state, made when the library is loaded and
// released when it is unloaded.  Another library that shares the trace (the
// denoise library) leaves this file out of its build: it makes its own handle
// with initTraceHandle(libraryTraceHandle(), nullptr) and adopts this one.
#include "tracefile.h"

namespace {

struct MainTraceState {
    MainTraceState() { initTraceHandle(libraryTraceHandle(), initTraceFile()); }
    // The file and the table go when their last handle lets go of them, so an
    // adopting library that is unloaded later still finds them.
    ~MainTraceState() { releaseTraceHandle(libraryTraceHandle()); }
};

MainTraceState gMainTraceState;

}  // namespace
