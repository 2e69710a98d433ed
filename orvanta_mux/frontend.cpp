// Exports of the source multiplexer.  The output record aliases the selected
// input's memory: no device memory, no copies, no GPU work.
#include <memory>

#include "frame.h"
#include "mux.h"
#include "orvanta_sdk.h"
#include "trace.h"

namespace {

// Logs the count even when the array is null, because Create calls this before initMux has tested
// anything. Select calls it too, with the array the record keeps.
void traceInputs(const orvaDeviceSurfaceBufferHandle_t* srcBuffers, uint32_t count) {
    traceParamInt("Number of inputs", static_cast<int32_t>(count));
    if (!srcBuffers) return;
    for (uint32_t i = 0; i < count; ++i) traceDeviceSurfaceBuffer("Buffer", srcBuffers[i]);
}

// Copies only the record's fields; no pixel is touched.
void copyRecord(orvaDeviceSurfaceBuffer& out, const orvaDeviceSurfaceBuffer& in) {
    out = in;
    // The same value is set on the first output in initMux, so the output's alignment does not
    // depend on which input is selected.
    out.pitchAlignment = 4;
}

}  // namespace

// Fills a fresh record or raises part way through. The caller must own the record already, since
// its destructor is what frees the array allocated here when a check fails.
void initMux(MuxRecord& record, const orvaDeviceSurfaceBufferHandle_t* srcBuffers, uint32_t count) {
    // With no inputs there would be no input 0 to compare with or to copy the output from.
    if (count == 0) {
        traceLine("NumberOfInputs has to be 1 or greater");
        orvaRaise(ORVA_INVALID_VALUE, "frontend", 40);
    }
    if (!srcBuffers) {
        traceLine("srcBuffers array has not to be NULL");
        orvaRaise(ORVA_INVALID_VALUE, "frontend", 45);
    }
    // The trailing parentheses set every slot to null, so a record abandoned in the middle of the
    // loop holds no garbage pointers.
    record.inputs = new orvaDeviceSurfaceBuffer*[count]();
    record.count = count;
    for (uint32_t i = 0; i < count; ++i) {
        orvaDeviceSurfaceBuffer* input = srcBuffers[i];
        // Stored before the checks because the reference below is read back through inputs[0]. For
        // i = 0 the input is compared with itself and passes.
        record.inputs[i] = input;
        if (!input) {
            traceFormatInt("\tsrcBuffers[%d] has not to be NULL\n", i);
            orvaRaise(ORVA_INVALID_VALUE, "frontend", 84);
        }
        // A surface without a size cannot be the reference of the others.
        if (input->maxWidth == 0 || input->maxHeight == 0 || input->maxPitch == 0) {
            traceParamIndexed("maxWidth, maxHeight and maxPitch have to be greater than 0 in surface buffer ",
                              static_cast<int>(i));
            orvaRaise(ORVA_INVALID_VALUE, "frontend", 62);
        }
        const orvaDeviceSurfaceBuffer& ref = *record.inputs[0];
        // Example: maximum widths 1920, 1920, 1280 pass for inputs 0 and 1 and raise
        // ORVA_INVALID_FORMAT at input 2, whereas a zero size raises ORVA_INVALID_VALUE above.
        if (input->maxWidth != ref.maxWidth) {
            traceParamIndexed("maxWidth does not match appropriate value from surface buffer ", static_cast<int>(i));
            orvaRaise(ORVA_INVALID_FORMAT, "frontend", 67);
        }
        if (input->maxHeight != ref.maxHeight) {
            traceParamIndexed("maxHeight does not match appropriate value from surface buffer ", static_cast<int>(i));
            orvaRaise(ORVA_INVALID_FORMAT, "frontend", 71);
        }
        if (input->maxPitch != ref.maxPitch) {
            traceParamIndexed("maxPitch does not match appropriate value from surface buffer ", static_cast<int>(i));
            orvaRaise(ORVA_INVALID_FORMAT, "frontend", 75);
        }
        if (input->surfaceFmt != ref.surfaceFmt) {
            traceParamIndexed("Surface format does not match appropriate value from surface buffer ",
                              static_cast<int>(i));
            orvaRaise(ORVA_INVALID_FORMAT, "frontend", 79);
        }
    }
    record.output = new orvaDeviceSurfaceBuffer(*record.inputs[0]);
    record.output->pitchAlignment = 4;
}

// The output is a snapshot: later changes to the input's fields do not show in it until Select is
// called again. With three inputs, index 2 is the last one accepted.
void selectMuxInput(MuxRecord& record, uint32_t index) {
    if (index >= record.count) {
        traceLine("Index of source buffer is out of range");
        orvaRaise(ORVA_INVALID_SIZE, "frontend", 103);
    }
    copyRecord(*record.output, *record.inputs[index]);
}

// The unique_ptr owns the record until the last statement, so a raise on the way frees it and
// leaves both of the caller's variables unwritten.
ORVA_API orvaStatus_t orvaMuxCreate(orvaMuxHandle_t* handle, const orvaDeviceSurfaceBufferHandle_t* srcBuffers,
                                    unsigned numberOfInputs, orvaDeviceSurfaceBufferHandle_t* dstBuffer) {
    return tracedCall("Mux. Create", [&] {
        traceInputs(srcBuffers, numberOfInputs);
        traceAvailableMemory();
        std::unique_ptr<MuxRecord> record(new MuxRecord);
        initMux(*record, srcBuffers, numberOfInputs);
        // Tested after initMux, so bad inputs are reported ahead of missing result pointers.
        if (!handle || !dstBuffer) orvaRaise(ORVA_INVALID_VALUE, "frontend", 120);
        traceParamPointer("handle", record.get());
        traceDeviceSurfaceBuffer("destination buffer", record->output);
        traceAvailableMemory();
        // Registration is the last step here that can fail; only plain pointer stores and
        // release() follow, so a registered record is not deleted by the unique_ptr.
        registerHandle(record.get(), HandleKind::Mux);
        *dstBuffer = record->output;
        *handle = record.release();  // written last
    });
}

ORVA_API orvaStatus_t orvaMuxSelect(orvaMuxHandle_t handle, unsigned index) {
    return tracedCall("Mux. Select", [&] {
        traceParamPointer("handle", handle);
        // The handle is checked before any field of the record is read.
        MuxRecord* record = liveHandle<MuxRecord>(handle, HandleKind::Mux);
        // The input records are read again on each Select, so the caller must keep them alive as
        // long as the mux is in use.
        traceInputs(record->inputs, record->count);
        traceParamInt("Selected input", static_cast<int32_t>(index));
        selectMuxInput(*record, index);
    });
}

ORVA_API orvaStatus_t orvaMuxDestroy(orvaMuxHandle_t handle) {
    return tracedCall("Mux. Destroy", [&] {
        traceParamPointer("handle", handle);
        MuxRecord* record = liveHandle<MuxRecord>(handle, HandleKind::Mux);
        traceAvailableMemory();
        // The handle is withdrawn before the memory goes; when that does not succeed, the record
        // is not deleted here.
        if (!takeLiveHandle(record, HandleKind::Mux)) orvaRaise(ORVA_INVALID_HANDLE, "handlesignature", 28);
        // This also deletes the output record, so the pointer that Create stored in dstBuffer is
        // dead from here on. The input surfaces stay with the caller.
        delete record;
        traceQuietly([] {
            traceLine("Mux. Destroyed.");
            traceAvailableMemory();
        });
    });
}

