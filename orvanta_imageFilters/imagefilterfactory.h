// The filter factory: one data row per filter type (accepted source formats
// with the output format of each, the frontend line of the format refusal,
// the family), and the registry through which each family's source file
// offers the builder of its classes.
//
// A family registers itself in its own source file:
//
//   namespace {
//   [[maybe_unused]] const bool kRegistered = registerFilterFamily(FilterFamily::WhiteBalance,
//                                                 buildFilterFor<ImageFilterWhiteBalance, 0, 2, 4>);
//   }
#pragma once

#include <cstdint>
#include <memory>

#include "imagefilterbase.h"

enum class FilterFamily : uint32_t {
    GaussianSharpen, Lut, LutBayer, Lut3D, ToneCurve, Mad, BaseColorCorrection, WhiteBalance, Column,
    ColorSaturation, Median, BayerBlackShift, Defringe, BadPixelCorrection, Binning,
};
constexpr uint32_t kFilterFamilies = static_cast<uint32_t>(FilterFamily::Binning) + 1;

// The object of a family for (filter type, source format); null when the
// family has no class for that format.  The caller owns the object.
using FilterBuilder = IImageFilter* (*)(uint32_t filterType, uint32_t sourceFormat);

// Offers a family's builder to the factory; returns true.  Called from a
// static initialiser of the family's source file.
bool registerFilterFamily(FilterFamily family, FilterBuilder builder);

struct FilterFormatRule {
    uint32_t source;  // accepted source format
    uint32_t output;  // format of the destination the class creates
};

struct FilterTypeRow {
    uint32_t type;
    FilterFamily family;
    uint32_t line;  // frontend line of the ORVA_UNSUPPORTED_SURFACE refusal
    uint32_t formatCount;
    FilterFormatRule formats[6];
};

// The row of a filter type, or null for a value outside 1..42.
const FilterTypeRow* filterTypeRow(uint32_t type);

// The factory: a type outside 1..42 is ORVA_INVALID_VALUE (frontend 468); a
// source format the row does not accept is ORVA_UNSUPPORTED_SURFACE (frontend,
// the row's line); a type whose family offers no builder is
// ORVA_INVALID_VALUE (frontend 468).  Then the class is built, stored in
// owner (resetFilterOwner) and initialised; on a failure the caller's
// owner deletes it.  The destination record is written to *dst.
void createImageFilterComponent(std::unique_ptr<IImageFilter>& owner, uint32_t filterType,
                                const void* staticParameters, uint32_t maxWidth, uint32_t maxHeight,
                                orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer** dst);

// Stores object in owner, deleting the object it held.
void resetFilterOwner(std::unique_ptr<IImageFilter>& owner, IImageFilter* object);

// Builder of a family template F<SurfaceTrait<N>> for the listed formats.
template <template <class> class F, int... Ns>
IImageFilter* buildFilterFor(uint32_t, uint32_t sourceFormat) {
    IImageFilter* made = nullptr;
    ((sourceFormat == static_cast<uint32_t>(Ns) && !made ? (made = new F<SurfaceTrait<Ns>>()) : made), ...);
    return made;
}
