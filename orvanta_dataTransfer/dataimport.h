// Import: an image from host or device memory into a surface owned by the
// importer, converted on the way for the layouts later components expect.
#pragma once

#include "memoryadapter.h"

class DataImport : public MemoryAdapter {
public:
    // Formats 10 to 14 and unknown codes: 15 (dataimport, 30) after the
    // "Unsupported surface format" line.  Plans the staging surface (when
    // the format needs one) and the destination, then allocates.
    DataImport(uint32_t surfaceFormat, uint32_t maxWidth, uint32_t maxHeight, bool host);

    // width x height pixels, rows pitch bytes apart.  Everything is checked
    // before anything changes: size above the maximum 9, pitch narrower than
    // the rows 13.  The work is queued, not waited for.
    void copy(const void* src, uint32_t width, uint32_t pitch, uint32_t height);

    orvaDeviceSurfaceBuffer* staging() const { return first; }
    orvaDeviceSurfaceBuffer* destination() const { return second; }
};

struct orvaImportFromHostStruct : DataImport {
    orvaImportFromHostStruct(uint32_t format, uint32_t maxWidth, uint32_t maxHeight)
        : DataImport(format, maxWidth, maxHeight, true) {}
    ~orvaImportFromHostStruct() override { signature.invalidate(); }
    orvaSignature signature;
};

struct orvaImportFromDeviceStruct : DataImport {
    orvaImportFromDeviceStruct(uint32_t format, uint32_t maxWidth, uint32_t maxHeight)
        : DataImport(format, maxWidth, maxHeight, false) {}
    ~orvaImportFromDeviceStruct() override { signature.invalidate(); }
    orvaSignature signature;
};
