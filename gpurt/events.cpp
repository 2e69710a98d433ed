// Events: a host timestamp taken when the event is reached in its stream
// (work runs when queued, so that is when it is recorded).
#include <chrono>

#include "gpurt/internal.h"

namespace gpurt {
using namespace internal;
using control::Call;

namespace {
// The steady clock does not go back when the system time is changed. Its starting point is
// arbitrary, so only differences between stamps have a meaning.
uint64_t nowNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}
// Looks the handle up by address without reading through it, so a destroyed event is simply not
// found. The caller must hold eventMutex.
bool live(State& s, Event e) { return e && s.events.count(e) != 0; }
}  // namespace

Error eventCreate(Event* event) {
    if (Error e = injected(Call::EventCreate)) return fail(e);
    if (!event) return fail(ErrorInvalidValue);
    if (Error e = deviceGuard()) return fail(e);
    auto* ev = new (std::nothrow) EventImpl;
    if (!ev) return fail(ErrorMemoryAllocation);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.eventMutex);
    // The event becomes valid for the other calls here. It starts out in the table without a
    // recorded stamp from eventRecord.
    s.events.insert(ev);
    *event = ev;
    return Success;
}

Error eventRecord(Event event, Stream stream) {
    if (Error e = injected(Call::EventRecord)) return fail(e);
    if (Error e = deviceGuard()) return fail(e);
    if (!validStream(stream)) return fail(ErrorInvalidResourceHandle);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.eventMutex);
    if (!live(s, event)) return fail(ErrorInvalidResourceHandle);
    // Recording again replaces the earlier stamp, and both fields change under the lock that
    // eventElapsedTime reads them under.
    event->recorded = true;
    event->stampNs = nowNs();
    return Success;
}

Error eventSynchronize(Event event) {
    if (Error e = injected(Call::EventSynchronize)) return fail(e);
    if (Error e = deviceGuard()) return fail(e);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.eventMutex);
    // Nothing is waited for. The liveness test must stay first, since it keeps recorded from being
    // read through a dead handle.
    if (!live(s, event) || !event->recorded) return fail(ErrorInvalidResourceHandle);
    return Success;
}

Error eventQuery(Event event) {
    if (Error e = deviceGuard()) return fail(e);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.eventMutex);
    // Recorded work has always completed; an event never recorded has no
    // work to wait for.
    if (!live(s, event)) return fail(ErrorInvalidResourceHandle);
    return Success;
}

Error eventElapsedTime(float* ms, Event start, Event stop) {
    if (Error e = injected(Call::EventElapsedTime)) return fail(e);
    if (!ms) return fail(ErrorInvalidValue);
    if (Error e = deviceGuard()) return fail(e);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.eventMutex);
    // Both handles are checked for life before either is read.
    if (!live(s, start) || !live(s, stop) || !start->recorded || !stop->recorded)
        return fail(ErrorInvalidResourceHandle);
    // The unsigned difference is reinterpreted as signed, so a stop recorded before the start
    // gives a negative time: stamps of 5000000 and then 3000000 ns give -2000000, which is -2 ms.
    auto delta = static_cast<double>(static_cast<int64_t>(stop->stampNs - start->stampNs));
    *ms = static_cast<float>(delta / 1e6);
    return Success;
}

Error eventDestroy(Event event) {
    // Succeeds after a device fault too, so that cleanup can run.
    if (Error e = injected(Call::EventDestroy)) return fail(e);
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.eventMutex);
        if (!live(s, event)) return fail(ErrorInvalidResourceHandle);
        // Once erased, the event is refused by every call that checks the table, and a second
        // destroy fails. That leaves this thread as the only one to delete it, so the delete can
        // follow outside the lock.
        s.events.erase(event);
    }
    delete event;
    return Success;
}

}  // namespace gpurt
