// The interface every image filter implements and the base that holds what
// the filters share: the maximum-size checks, the destination surface
// record, the plan of the destination image in the filter's device memory
// and the flag that says whether the filter has its parameters.
#pragma once

#include <cstdint>

#include "component.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta/orva_filters.h"
#include "surfaceformat.h"

// What the exported functions call on a filter.
class IImageFilter : public virtual IAttachable {
public:
    // Checks the family's parameters and the sizes, creates the destination
    // record (written to *dst) and makes the filter's one device allocation.
    virtual void init(uint32_t filterType, const void* staticParameters, uint32_t maxWidth, uint32_t maxHeight,
                      orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer** dst) = 0;
    // Runs the filter on the current source image of width x height.
    virtual void transform(const void* dynamicParameters, uint32_t width, uint32_t height) = 0;
};

// Sources of the refusals of the base, as the library exception records them.
namespace imagefilterbase {
constexpr const char* kFile = "imagefilterbase";
constexpr uint32_t kMaxWidthLine = 62, kMaxHeightLine = 66;
constexpr uint32_t kSourceWidthLine = 71, kSourceHeightLine = 75;
constexpr uint32_t kAttachWidthLine = 97, kAttachHeightLine = 101;
}  // namespace imagefilterbase

// The non-template part of the base.
class ImageFilterBaseCommon : public AttachableComponent, public virtual IImageFilter {
public:
    ImageFilterBaseCommon() : AttachableComponent(nullptr) {}
    ~ImageFilterBaseCommon() override { delete dstBuffer; }

    // init with the destination of the source's maximum size.
    void init(uint32_t type, uint32_t outputFormat, uint32_t maxWidth, uint32_t maxHeight,
              orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer** dst);
    // In order: maxWidth / maxHeight above 65535 (9, lines 62 / 66), the
    // source's maximum width / height above maxWidth / maxHeight (7, lines 71
    // / 75); then clears initialized, stores the type and the source, creates
    // the dstWidth x dstHeight destination record of outputFormat (*dst) and
    // allocates (the family's planMemory runs inside).
    void initWithSize(uint32_t type, uint32_t outputFormat, uint32_t maxWidth, uint32_t maxHeight,
                      uint32_t dstWidth, uint32_t dstHeight, orvaDeviceSurfaceBuffer* src,
                      orvaDeviceSurfaceBuffer** dst);
    // width and height must be the current source's maximum size (9, lines
    // 97 / 101); then attach.
    virtual void attachWithSize(uint32_t width, uint32_t height, orvaDeviceSurfaceBuffer* newSource);

    uint32_t filterType = 0;
    orvaDeviceSurfaceBuffer* dstBuffer = nullptr;  // owned; handed to the application
    bool initialized = false;

protected:
    // The destination image first in the plan (not for the in-place column
    // filter, type 35).
    void planMemory() override;
};

// The base of every filter family, instantiated for the source formats of
// the filters (0 to 5, 13, 14).
template <class Trait>
class ImageFilterBase : public ImageFilterBaseCommon {
public:
    using trait = Trait;
    static constexpr uint32_t sourceFormat = Trait::format;
};
