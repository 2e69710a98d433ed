// The filter-type table and the factory that builds a filter from it.
#include "imagefilterfactory.h"

#include <atomic>

#include "orvaexception.h"

namespace {

using F = FilterFamily;

// Maps a filter type and source format to a newly built, initialised filter. A constant table,
// checked at compile time, says which formats each type accepts and what each produces; a separate
// array of slots holds the builder each family registers during static initialisation. Creation
// looks up the row, then the format rule, then the builder, and only then replaces the owner's
// filter and runs its init. The rule's output format is finally compared with the destination that
// init produced.
constexpr uint32_t kUnknownTypeLine = 468;
constexpr uint32_t kOutputMismatchLine = 480;

// Source format -> output format of the class built for it.
constexpr FilterFormatRule same(uint32_t f) { return {f, f}; }

// Each row gives the type, its family, the line reported for a refused format, the number of rules
// in use and the rules themselves. The count must match the rules listed: the lookup reads no
// further than it, and a larger count would let it match zero-filled entries. Several types may
// share a family, so a new type needs a new row but not always a new builder.
constexpr FilterTypeRow kRows[] = {
    {ORVA_GAUSSIAN_SHARPEN, F::GaussianSharpen, 70, 2, {same(ORVA_I8), same(ORVA_RGB8)}},
    {ORVA_LUT_8_8, F::Lut, 88, 2, {same(ORVA_I8), same(ORVA_RGB8)}},
    {ORVA_LUT_8_8_C, F::Lut, 96, 1, {same(ORVA_RGB8)}},
    {ORVA_LUT_8_12, F::Lut, 106, 2, {{ORVA_I8, ORVA_I12}, {ORVA_RGB8, ORVA_RGB12_PLANAR}}},
    {ORVA_LUT_8_12_C, F::Lut, 114, 1, {{ORVA_RGB8, ORVA_RGB12_PLANAR}}},
    {ORVA_LUT_8_16, F::Lut, 124, 2, {{ORVA_I8, ORVA_I16}, {ORVA_RGB8, ORVA_RGB16_PLANAR}}},
    {ORVA_LUT_8_16_C, F::Lut, 132, 1, {{ORVA_RGB8, ORVA_RGB16_PLANAR}}},
    {ORVA_LUT_8_16_BAYER, F::LutBayer, 140, 1, {{ORVA_I8, ORVA_I16}}},
    {ORVA_LUT_10_16, F::Lut, 148, 1, {{ORVA_I10, ORVA_I16}}},
    {ORVA_LUT_10_16_BAYER, F::LutBayer, 156, 1, {{ORVA_I10, ORVA_I16}}},
    {ORVA_LUT_12_8, F::Lut, 226, 2, {{ORVA_RGB12_PLANAR, ORVA_RGB8}, {ORVA_I12, ORVA_I8}}},
    {ORVA_LUT_12_8_C, F::Lut, 234, 1, {{ORVA_RGB12_PLANAR, ORVA_RGB8}}},
    {ORVA_LUT_12_12, F::Lut, 166, 2, {same(ORVA_RGB12_PLANAR), same(ORVA_I12)}},
    {ORVA_LUT_12_12_C, F::Lut, 200, 1, {same(ORVA_RGB12_PLANAR)}},
    {ORVA_LUT_12_16, F::Lut, 176, 2, {{ORVA_RGB12_PLANAR, ORVA_RGB16_PLANAR}, {ORVA_I12, ORVA_I16}}},
    {ORVA_LUT_12_16_C, F::Lut, 208, 1, {{ORVA_RGB12_PLANAR, ORVA_RGB16_PLANAR}}},
    {ORVA_LUT_12_16_BAYER, F::LutBayer, 216, 1, {{ORVA_I12, ORVA_I16}}},
    {ORVA_LUT_14_16, F::Lut, 184, 1, {{ORVA_I14, ORVA_I16}}},
    {ORVA_LUT_14_16_BAYER, F::LutBayer, 192, 1, {{ORVA_I14, ORVA_I16}}},
    {ORVA_LUT_16_16, F::Lut, 244, 2, {same(ORVA_RGB16_PLANAR), same(ORVA_I16)}},
    {ORVA_LUT_16_16_C, F::Lut, 252, 1, {same(ORVA_RGB16_PLANAR)}},
    {ORVA_LUT_16_8, F::Lut, 296, 2, {{ORVA_RGB16_PLANAR, ORVA_RGB8}, {ORVA_I16, ORVA_I8}}},
    {ORVA_LUT_16_8_C, F::Lut, 304, 1, {{ORVA_RGB16_PLANAR, ORVA_RGB8}}},
    {ORVA_LUT_16_16_BAYER, F::LutBayer, 260, 1, {same(ORVA_I16)}},
    {ORVA_LUT_16_16_FR, F::Lut, 270, 2, {same(ORVA_RGB16_PLANAR), same(ORVA_I16)}},
    {ORVA_LUT_16_16_FR_C, F::Lut, 278, 1, {same(ORVA_RGB16_PLANAR)}},
    {ORVA_LUT_16_16_FR_BAYER, F::LutBayer, 286, 1, {same(ORVA_I16)}},
    {ORVA_HSV_LUT_3D, F::Lut3D, 314, 2, {same(ORVA_RGB12_PLANAR), same(ORVA_RGB16_PLANAR)}},
    {ORVA_RGB_LUT_3D, F::Lut3D, 324, 2, {same(ORVA_RGB12_PLANAR), same(ORVA_RGB16_PLANAR)}},
    {ORVA_TONE_CURVE, F::ToneCurve, 332, 1, {same(ORVA_RGB16_PLANAR)}},
    {ORVA_SAM, F::Mad, 348, 5, {same(ORVA_I8), same(ORVA_I10), same(ORVA_I12), same(ORVA_I14), same(ORVA_I16)}},
    {ORVA_SAM16, F::Mad, 363, 4, {same(ORVA_I10), same(ORVA_I12), same(ORVA_I14), same(ORVA_I16)}},
    {ORVA_BASE_COLOR_CORRECTION, F::BaseColorCorrection, 450, 6,
     {same(ORVA_I8), same(ORVA_I12), same(ORVA_I16), same(ORVA_RGB8), same(ORVA_RGB12_PLANAR),
      same(ORVA_RGB16_PLANAR)}},
    {ORVA_WHITE_BALANCE, F::WhiteBalance, 375, 3, {same(ORVA_I8), same(ORVA_I12), same(ORVA_I16)}},
    {ORVA_COLUMN_FILTER, F::Column, 78, 1, {same(ORVA_I12)}},
    {ORVA_COLOR_SATURATION_HSL, F::ColorSaturation, 463, 3,
     {same(ORVA_RGB8), same(ORVA_RGB12_PLANAR), same(ORVA_RGB16_PLANAR)}},
    {ORVA_COLOR_SATURATION_HSV, F::ColorSaturation, 463, 3,
     {same(ORVA_RGB8), same(ORVA_RGB12_PLANAR), same(ORVA_RGB16_PLANAR)}},
    {ORVA_MEDIAN, F::Median, 389, 4, {same(ORVA_I12), same(ORVA_I16), same(ORVA_RGB12_PLANAR), same(ORVA_RGB16_PLANAR)}},
    {ORVA_BAYER_BLACK_SHIFT, F::BayerBlackShift, 432, 2, {same(ORVA_I12), same(ORVA_I16)}},
    {ORVA_DEFRINGE, F::Defringe, 399, 2, {same(ORVA_RGB12_PLANAR), same(ORVA_RGB16_PLANAR)}},
    {ORVA_BAD_PIXEL_CORRECTION_5X5, F::BadPixelCorrection, 422, 5,
     {same(ORVA_I8), same(ORVA_I10), same(ORVA_I12), same(ORVA_I14), same(ORVA_I16)}},
    {ORVA_BINNING, F::Binning, 476, 2, {same(ORVA_I12), same(ORVA_I16)}},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 42, "one row per filter type");

// Lookup indexes the table by type - 1 without comparing the type field, so a row out of place
// would silently build the wrong filter. Checking the order at compile time turns that into a
// build error.
constexpr bool rowsInTypeOrder() {
    for (uint32_t i = 0; i < 42; ++i)
        if (kRows[i].type != i + 1) return false;
    return true;
}
static_assert(rowsInTypeOrder(), "row i describes type i + 1");

// Builders offered by the families; written by static initialisers, read by
// Create calls.
std::atomic<FilterBuilder>& builderSlot(FilterFamily family) {
    // Being local to the function, the array is usable from the static initialisers of other
    // source files, whatever order those run in. A slot that no family has filled reads as null.
    static std::atomic<FilterBuilder> slots[kFilterFamilies];
    return slots[static_cast<uint32_t>(family)];
}

}  // namespace

// The release store pairs with the acquire load in createImageFilterComponent. A second
// registration for the same family replaces the first. The constant result exists so that a
// namespace-scope variable can be initialised by the call.
bool registerFilterFamily(FilterFamily family, FilterBuilder builder) {
    builderSlot(family).store(builder, std::memory_order_release);
    return true;
}

const FilterTypeRow* filterTypeRow(uint32_t type) {
    // Type 0 is caught here before type - 1 could wrap around; type 42 maps to the last row, index
    // 41.
    if (type < 1 || type > 42) return nullptr;
    return &kRows[type - 1];
}

void resetFilterOwner(std::unique_ptr<IImageFilter>& owner, IImageFilter* object) { owner.reset(object); }

void createImageFilterComponent(std::unique_ptr<IImageFilter>& owner, uint32_t filterType,
                                const void* staticParameters, uint32_t maxWidth, uint32_t maxHeight,
                                orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer** dst) {
    // The refusals up to the builder's result come before the owner is touched, so a rejected type
    // or format leaves its present filter in place.
    const FilterTypeRow* row = filterTypeRow(filterType);
    if (!row) orvaRaise(ORVA_INVALID_VALUE, "frontend", kUnknownTypeLine);
    const FilterFormatRule* rule = nullptr;
    // Formats are matched on the source alone. ORVA_LUT_12_8 with an ORVA_I12 source picks its
    // second rule, whose output is ORVA_I8.
    for (uint32_t i = 0; i < row->formatCount; ++i)
        if (row->formats[i].source == src->surfaceFmt) rule = &row->formats[i];
    if (!rule) orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontend", row->line);
    const FilterBuilder build = builderSlot(row->family).load(std::memory_order_acquire);
    // An unregistered family and a builder with no class for this format both end as null and
    // share one refusal.
    IImageFilter* object = build ? build(filterType, rule->source) : nullptr;
    if (!object) orvaRaise(ORVA_INVALID_VALUE, "frontend", kUnknownTypeLine);
    // Ownership passes before init, so a filter whose init raises is still deleted by the owner.
    // The owner's former filter is gone from this point, even if init then fails.
    resetFilterOwner(owner, object);
    owner->init(filterType, staticParameters, maxWidth, maxHeight, src, dst);
    // The classes and the table describe the same outputs.
    if (!*dst || (*dst)->surfaceFmt != rule->output) orvaRaise(ORVA_INTERNAL_ERROR, "frontend", kOutputMismatchLine);
}
