// The 3D LUT filter: tables into arrays, texture objects over them, and the
// transform that runs GPULut3D or passes the source through.
#include "imagefilterlut3d.h"

#include "apienum.h"
#include "gpulut3d.h"
#include "imagefilterfactory.h"
#include "tracerecords.h"

namespace {
// Filters an image through three float tables held in device arrays, or lets the destination
// describe the source when there is nothing to filter with. checkCreateRecord has to run before
// allocate, because it stores the dimensions the arrays are made with. At Create, takeRecord then
// copies the tables and makes the texture objects; at Transform it may replace the tables and
// decides passThrough, which run obeys. Lut3dTables owns the device resources and keeps the
// dimensions and operations handed to the kernel.
constexpr const char* kFile = "imagefilterlut3d";

// A runtime failure reported here as a status of the filter's own is read
// off the thread's last error, so that no later launch check meets it again.
void forgetRuntimeError() { (void)gpurt::getLastError(); }

bool isHsvOperations(const uint32_t ops[3]) {
    return ops[0] == ORVA_OP_ADD && ops[1] == ORVA_OP_MULTIPLY && ops[2] == ORVA_OP_MULTIPLY;
}
}  // namespace

// The result borrows the caller's table pointers, so it must not outlive the tables behind the
// record.
Lut3dRecord lut3dRecordOf(const orvaHsvLut3D_t& p) {
    return {{static_cast<uint32_t>(p.dimH), static_cast<uint32_t>(p.dimS), static_cast<uint32_t>(p.dimV)},
            {apiEnumValue(p.operationH), apiEnumValue(p.operationS), apiEnumValue(p.operationV)},
            {p.lutH, p.lutS, p.lutV}};
}

// One size serves all three axes: size1D 33 gives dims {33, 33, 33}. The replace operations are
// there to fill the common layout.
Lut3dRecord lut3dRecordOf(const orvaRGBLut_3D_t& p) {
    const uint64_t n = static_cast<uint32_t>(p.size1D);
    return {{n, n, n}, {ORVA_OP_REPLACE, ORVA_OP_REPLACE, ORVA_OP_REPLACE}, {p.lutR, p.lutG, p.lutB}};
}

gpurt::Error copyToCudaArray3D(const float* table, gpurt::Array array, const uint64_t dims[3]) {
    gpurt::Memcpy3DParms p;
    // The axes turn round here, because the runtime wants the fastest axis first. Dims {4, 8, 16}
    // give rows of 16 floats, a pitch of 64 bytes, and an extent of 16 x 8 x 4.
    p.srcPtr = gpurt::makePitchedPtr(const_cast<float*>(table), dims[2] * sizeof(float), dims[2], dims[1]);
    p.dstArray = array;
    p.extent = gpurt::makeExtent(dims[2], dims[1], dims[0]);
    p.kind = gpurt::MemcpyHostToDevice;
    traceMemcpy3DParmsOf(&p);
    const gpurt::Error e = gpurt::memcpy3D(&p);
    traceParamBool("cudaMemcpy3D success", e == gpurt::Success);
    return e;
}

// ------------------------------------------------------------ Lut3dTables

Lut3dTables::~Lut3dTables() {
    // Texture objects go before the arrays they read from. A destructor cannot report by raising,
    // so a failed release is left in a shared flag.
    for (int k = 0; k < 3; ++k)
        if (objectMade[k] && gpurt::destroyTextureObject(objects[k]) != gpurt::Success)
            BaseComponent::releaseFailed = true;
    for (gpurt::Array a : arrays)
        if (a && gpurt::freeArray(a) != gpurt::Success) BaseComponent::releaseFailed = true;
}

void Lut3dTables::allocate() {
    static constexpr const char* kAllocating[3] = {"Allocating Cuda Array 1", "Allocating Cuda Array 2",
                                                   "Allocating Cuda Array 3"};
    static constexpr const char* kAllocated[3] = {"Cuda Array 1 has been Allocated", "Cuda Array 2 has been Allocated",
                                                  "Cuda Array 3 has been Allocated"};
    static constexpr uint32_t kLines[3] = {141, 150, 158};
    const gpurt::ChannelFormatDesc channel = gpurt::createChannelDesc(32, 0, 0, 0, gpurt::ChannelFormatKindFloat);
    // Same reversed axis order as in copyToCudaArray3D; the two must agree or tables would land on
    // the wrong axes.
    const gpurt::Extent extent = gpurt::makeExtent(allocatedDims[2], allocatedDims[1], allocatedDims[0]);
    for (int k = 0; k < 3; ++k) {
        traceLine(kAllocating[k]);
        traceAvailableMemory();
        if (gpurt::malloc3DArray(&arrays[k], &channel, extent, 0) != gpurt::Success) {
            // A null entry makes the destructor skip this array, while those allocated in earlier
            // rounds are still freed there.
            arrays[k] = nullptr;
            forgetRuntimeError();
            traceLine("Cuda Array allocation failed");
            orvaRaise(ORVA_INSUFFICIENT_DEVICE_MEMORY, kFile, kLines[k]);
        }
        traceLine(kAllocated[k]);
    }
    traceAvailableMemory();
}

void Lut3dTables::copyIn(uint32_t filterType, const Lut3dRecord& r, uint32_t sizeLine, bool refuseOperations) {
    // Arrays of 16 x 16 x 16 refuse a table of 32 x 8 x 8, although its 2048 floats are fewer than
    // their 4096.
    traceLine("\tLut3D reinit");
    // Each dimension against the array's own: a table larger in any of them
    // does not fit, whatever its element count.
    for (int k = 0; k < 3; ++k)
        if (r.dims[k] > allocatedDims[k]) {
            traceLine("New LUT size is greater than allocated memory");
            orvaRaise(ORVA_INVALID_SIZE, kFile, sizeLine);
        }
    // Create leaves refuseOperations false, so this test applies to records given at Transform.
    // RGB records skip it.
    if (refuseOperations && filterType == ORVA_HSV_LUT_3D && !isHsvOperations(r.operations)) {
        traceLine("Unsupported operation type");
        orvaRaise(ORVA_INVALID_VALUE, "gpulut3d", 56);
    }
    traceLine("\tCopy arrays");
    for (int k = 0; k < 3; ++k)
        if (copyToCudaArray3D(r.tables[k], arrays[k], r.dims) != gpurt::Success) {
            forgetRuntimeError();
            traceLine("Cuda Array copy failed");
            orvaRaise(ORVA_INVALID_SIZE, kFile, 232);
        }
    // A smaller table fills just the low corner of its array, so the kernel is given these
    // dimensions and not the allocated ones.
    for (int k = 0; k < 3; ++k) {
        currentDims[k] = r.dims[k];
        operations[k] = r.operations[k];
    }
}

// The objects refer to the arrays, not to a snapshot of their contents. Later calls of copyIn
// therefore need no new objects, and making them once at Create is enough.
void Lut3dTables::makeTextures() {
    traceLine("\tResource init");
    for (int k = 0; k < 3; ++k) {
        resources[k] = gpurt::ResourceDesc{};
        resources[k].resType = gpurt::ResourceTypeArray;
        resources[k].array.array = arrays[k];
    }
    traceLine("\tTexture init");
    for (gpurt::TextureDesc& t : textures) {
        t = gpurt::TextureDesc{};
        // Clamping acts at the edge of the allocated array, not at the edge of a smaller table
        // stored in it.
        for (gpurt::TextureAddressMode& m : t.addressMode) m = gpurt::AddressModeClamp;
        t.filterMode = gpurt::FilterModeLinear;
        t.readMode = gpurt::ReadModeElementType;
        // Coordinates count in texels, with node i centred at i + 0.5, so they do not depend on
        // the allocated size.
        t.normalizedCoords = 0;
    }
    traceLine("\tCreate texture objects");
    static constexpr uint32_t kLines[3] = {74, 80, 86};
    for (int k = 0; k < 3; ++k) {
        if (gpurt::createTextureObject(&objects[k], &resources[k], &textures[k], nullptr) != gpurt::Success) {
            forgetRuntimeError();
            traceLine("Texture init failed");
            orvaRaise(ORVA_INVALID_SIZE, kFile, kLines[k]);
        }
        // Set after success only, so that the destructor destroys just the objects that exist.
        objectMade[k] = true;
    }
}

// ------------------------------------------------------------ the filter

template <class Trait, class Lut>
void ImageFilterLut3D<Trait, Lut>::checkCreateRecord(const Record* p) {
    if (!p) {
        traceLine("Static Parameters have not to be NULL");
        orvaRaise(ORVA_INVALID_VALUE, kFile, 35);
    }
    const Lut3dRecord r = lut3dRecordOf(*p);
    if (r.dims[0] == 0 || r.dims[1] == 0 || r.dims[2] == 0) {
        traceLine("Unsupported LUT size");
        orvaRaise(ORVA_INVALID_SIZE, kFile, Lut::type == ORVA_HSV_LUT_3D ? 41 : 49);
    }
    // The Create record fixes the capacity that later records must fit. The current dimensions are
    // set too, so a record without tables still leaves values for the size test in takeRecord.
    for (int k = 0; k < 3; ++k) luts.allocatedDims[k] = luts.currentDims[k] = r.dims[k];
}

template <class Trait, class Lut>
bool ImageFilterLut3D<Trait, Lut>::reinitLut(const Record* p, bool refuseOperations) {
    // The result tells the caller whether to filter. A null record, or one lacking a table
    // pointer, keeps the earlier tables and returns whether there are some; a zero dimension
    // returns false even when earlier tables exist.
    if (!p) return this->initialized;
    if constexpr (Lut::type == ORVA_HSV_LUT_3D)
        traceHsvLut3D(p);
    else
        traceRGBLut_3D(p);
    const Lut3dRecord r = lut3dRecordOf(*p);
    if (r.dims[0] == 0 || r.dims[1] == 0 || r.dims[2] == 0) return false;
    if (!r.tables[0] || !r.tables[1] || !r.tables[2]) return this->initialized;
    luts.copyIn(Lut::type, r, Lut::type == ORVA_HSV_LUT_3D ? 190 : 214, refuseOperations);
    this->initialized = true;
    traceLine("\tLut3D reinit: SUCCESS");
    return true;
}

template <class Trait, class Lut>
void ImageFilterLut3D<Trait, Lut>::takeRecord(const Record* p, FilterCall call) {
    if (call == FilterCall::Create) {
        // Kept because a pass-through overwrites the destination's description, and run needs the
        // original to get back to the filter's own memory.
        ownOutput = std::make_unique<orvaDeviceSurfaceBuffer>(*this->dstBuffer);
        // The result is ignored: a Create record may carry dimensions without tables, and
        // transforms then pass through until tables arrive.
        reinitLut(p);
        luts.makeTextures();
        traceLine("\tCreate: SUCCESS");
        return;
    }
    // The tables in force before this call's record must have two nodes on
    // the first two axes.
    if (luts.currentDims[0] < 2 || luts.currentDims[1] < 2) {
        traceLine("Invalide LUT size");
        orvaRaise(ORVA_INVALID_VALUE, kFile, 255);
    }
    const bool set = reinitLut(p, true);
    // Decided anew by each transform, so one pass-through does not bind the next call.
    passThrough = !this->initialized || !set;
}

template <class Trait, class Lut>
void ImageFilterLut3D<Trait, Lut>::run(uint32_t width, uint32_t height) {
    orvaDeviceSurfaceBuffer& dst = *this->dstBuffer;
    // Saved first, since both assignments below replace the whole description, including this
    // field.
    const uint32_t alignment = dst.pitchAlignment;
    if (passThrough) {
        dst = *this->source;  // the destination describes the source's memory
        dst.pitchAlignment = alignment;
        return;
    }
    // Undoes an earlier pass-through; without it the kernel would write into the source's memory.
    dst = *ownOutput;
    dst.pitchAlignment = alignment;
    dst.setSize(width, height);
    const orvaDeviceSurfaceBuffer& src = *this->source;
    const Lut3dPlanes in{{src.data(), src.plane1(), src.plane2()}};
    const Lut3dPlanesOut out{{dst.data(), dst.plane1(), dst.plane2()}};
    GPULut3D(Trait::format, Lut::type, in, src.pitch, out, dst.pitch, width, height, luts.objects, luts.currentDims,
             luts.operations);
}

// The member templates are defined in this file, so these instantiations provide their code to
// other users of the header. They match the pairs buildLut3D can construct.
template class ImageFilterLut3D<SurfaceTrait<13>, LutTrait<ORVA_HSV_LUT_3D>>;
template class ImageFilterLut3D<SurfaceTrait<14>, LutTrait<ORVA_HSV_LUT_3D>>;
template class ImageFilterLut3D<SurfaceTrait<13>, LutTrait<ORVA_RGB_LUT_3D>>;
template class ImageFilterLut3D<SurfaceTrait<14>, LutTrait<ORVA_RGB_LUT_3D>>;

namespace {
IImageFilter* buildLut3D(uint32_t filterType, uint32_t sourceFormat) {
    const bool hsv = filterType == ORVA_HSV_LUT_3D;
    if (filterType != ORVA_HSV_LUT_3D && filterType != ORVA_RGB_LUT_3D) return nullptr;
    // The cast gives the conditional a common type, as pointers to two unrelated filter classes
    // would not convert to each other.
    if (sourceFormat == 13)
        return hsv ? static_cast<IImageFilter*>(new ImageFilterLut3D<SurfaceTrait<13>, LutTrait<ORVA_HSV_LUT_3D>>())
                   : new ImageFilterLut3D<SurfaceTrait<13>, LutTrait<ORVA_RGB_LUT_3D>>();
    if (sourceFormat == 14)
        return hsv ? static_cast<IImageFilter*>(new ImageFilterLut3D<SurfaceTrait<14>, LutTrait<ORVA_HSV_LUT_3D>>())
                   : new ImageFilterLut3D<SurfaceTrait<14>, LutTrait<ORVA_RGB_LUT_3D>>();
    return nullptr;
}
[[maybe_unused]] const bool kRegistered = registerFilterFamily(FilterFamily::Lut3D, buildLut3D);
}  // namespace
