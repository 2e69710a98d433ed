// The source multiplexer's handle record: N input surfaces of one shape and
// an output record that describes one of them.
#pragma once

#include <cstdint>

#include "handlesignature.h"
#include "orvadevicesurfacebuffer.h"

struct orvaMuxStruct {
    orvaSignature signature;
    orvaDeviceSurfaceBuffer** inputs = nullptr;  // owned array; the surfaces are not ours
    uint32_t count = 0;
    orvaDeviceSurfaceBuffer* output = nullptr;  // owned, handed out by Create

    orvaMuxStruct() = default;
    orvaMuxStruct(const orvaMuxStruct&) = delete;
    orvaMuxStruct& operator=(const orvaMuxStruct&) = delete;
    ~orvaMuxStruct() {
        delete output;
        delete[] inputs;
        signature.invalidate();
    }
};
using MuxRecord = orvaMuxStruct;

// The checks and the building of the record behind Create: every input is
// compared with input 0; the output starts as a copy of input 0.
void initMux(MuxRecord& record, const orvaDeviceSurfaceBufferHandle_t* srcBuffers, uint32_t count);

// The output becomes a field-by-field copy of input `index`.
void selectMuxInput(MuxRecord& record, uint32_t index);
