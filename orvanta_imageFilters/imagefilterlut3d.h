// The 3D LUT filter (types 28 HSV and 29 RGB) on planar 12- and 16-bit RGB
// surfaces: three float tables in three device arrays, read through texture
// objects with trilinear filtering.  While the filter has no tables a
// transform makes the destination describe the source's memory; the next
// filtered transform gives the destination its own memory back.
#pragma once

#include <cstdint>
#include <memory>

#include "gpurt/gpurt.h"
#include "imagefilterfamily.h"
#include "orvanta/orva_filters.h"

template <int M>
struct LutTrait;
template <>
struct LutTrait<ORVA_HSV_LUT_3D> {
    static constexpr uint32_t type = ORVA_HSV_LUT_3D;
    using record_t = orvaHsvLut3D_t;
};
template <>
struct LutTrait<ORVA_RGB_LUT_3D> {
    static constexpr uint32_t type = ORVA_RGB_LUT_3D;
    using record_t = orvaRGBLut_3D_t;
};

// A parameter record of either type as the filter reads it.
struct Lut3dRecord {
    uint64_t dims[3];  // (d0, d1, d2): (dimH, dimS, dimV) or size1D three times
    uint32_t operations[3];
    const float* tables[3];
};
Lut3dRecord lut3dRecordOf(const orvaHsvLut3D_t& p);
Lut3dRecord lut3dRecordOf(const orvaRGBLut_3D_t& p);

// One synchronous copy of a host table of d0 x d1 x d2 floats (d2 fastest)
// into the low corner of an array; the runtime's error.
gpurt::Error copyToCudaArray3D(const float* table, gpurt::Array array, const uint64_t dims[3]);

// The arrays, their texture objects and the dimensions and operations of
// the tables last copied: what both types share.
class Lut3dTables {
public:
    Lut3dTables() = default;
    Lut3dTables(const Lut3dTables&) = delete;
    Lut3dTables& operator=(const Lut3dTables&) = delete;
    ~Lut3dTables();  // destroys the objects made, frees the arrays made

    // The three arrays of the allocated dimensions (traced; 4 on a failure).
    void allocate();
    // Copies a record with tables into the arrays (reinitLut's copy, after
    // the record's own checks); sizeLine is the line of a refusal of a
    // record larger than the arrays; refuseOperations: an HSV record with
    // operations other than (add, multiply, multiply) is refused before a
    // byte moves.  The dimensions and operations change only when all three
    // copies succeeded.
    void copyIn(uint32_t filterType, const Lut3dRecord& r, uint32_t sizeLine, bool refuseOperations);
    // The resource and texture descriptions and the three texture objects
    // (9 with "Texture init failed" on a failure).
    void makeTextures();

    gpurt::Array arrays[3] = {};
    uint64_t allocatedDims[3] = {};
    uint64_t currentDims[3] = {};
    gpurt::ResourceDesc resources[3];
    gpurt::TextureDesc textures[3];
    gpurt::TextureObject objects[3] = {};
    bool objectMade[3] = {};
    uint32_t operations[3] = {};
};

template <class Trait, class Lut>
class ImageFilterLut3D : public ImageFilterFamily<Trait, ImageFilterLut3D<Trait, Lut>, typename Lut::record_t> {
    using Family = ImageFilterFamily<Trait, ImageFilterLut3D<Trait, Lut>, typename Lut::record_t>;
    friend Family;

public:
    using Record = typename Lut::record_t;
    static constexpr FilterFamilySites kSites{"imagefilterlut3d", Lut::type, 0, 246, 250,
                                              "Static Parameters have not to be NULL", nullptr, 35,
                                              ORVA_INVALID_VALUE};
    static constexpr FilterRecordUse kRecordUse = FilterRecordUse::CreateRequiredTransformOptional;

    // Copies the record's tables into the arrays: true when the filter has
    // tables afterwards (refuseOperations as in Lut3dTables::copyIn).
    bool reinitLut(const Record* p, bool refuseOperations = false);

    Lut3dTables luts;
    std::unique_ptr<orvaDeviceSurfaceBuffer> ownOutput;  // the destination as init made it

private:
    void checkCreateRecord(const Record* p);
    void planOwnMemory() { luts.allocate(); }
    void takeRecord(const Record* p, FilterCall call);
    void run(uint32_t width, uint32_t height);

    bool passThrough = false;  // this transform leaves the pixels where they are
};
