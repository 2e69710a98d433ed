// Export: a device surface (attached, not owned) to host or device memory.
#pragma once

#include "memoryadapter.h"
#include "orvanta/orva_transfer_types.h"

class DataExport : public MemoryAdapter {
public:
    // Sources of formats 9 to 12: 15 (dataexport, 48) after the
    // "Unsupported surface format" line.  Planar sources get a staging
    // surface for the merge, RGB8 sources one for the B, G, R order; the
    // format delivered is written to *outFormat.
    DataExport(uint32_t* outFormat, orvaDeviceSurfaceBuffer* source, bool host);
    ~DataExport() override { first = nullptr; }  // the source is not ours

    // Same maximum size (9, lines 77 / 81) and format (15, line 86).
    void attach(orvaDeviceSurfaceBuffer* newSource);
    // The size must equal the source's current size (9, lines 105 / 109).
    // The host variant returns with the data in host memory.
    void copy(void* dst, uint32_t width, uint32_t pitch, uint32_t height, const orvaExportParameters_t* params);

    orvaDeviceSurfaceBuffer* source() const { return first; }
    orvaDeviceSurfaceBuffer* staging() const { return second; }
};

struct orvaExportToHostStruct : DataExport {
    orvaExportToHostStruct(uint32_t* outFormat, orvaDeviceSurfaceBuffer* source)
        : DataExport(outFormat, source, true) {}
    ~orvaExportToHostStruct() override { signature.invalidate(); }
    orvaSignature signature;
};

struct orvaExportToDeviceStruct : DataExport {
    orvaExportToDeviceStruct(uint32_t* outFormat, orvaDeviceSurfaceBuffer* source)
        : DataExport(outFormat, source, false) {}
    ~orvaExportToDeviceStruct() override { signature.invalidate(); }
    orvaSignature signature;
};
