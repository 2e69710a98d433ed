// The filter factory through orvaImageFilterCreate: every filter type with
// every source format.  Accepted formats give the destination format of the
// type's table (families not in this library yet refuse with
// ORVA_INVALID_VALUE); other formats ORVA_UNSUPPORTED_SURFACE; values that
// are not filter types ORVA_INVALID_VALUE.  A refused Create writes neither
// out-pointer and leaves nothing allocated.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "imageFilters/filter_fixture.h"

namespace {

using orvatest::OwnedSurface;

// The filter types' accepted source formats and the destination format of
// each, as the filter-type table gives them.
struct Accepted {
    uint32_t type;
    // A format missing from the keys is one that Create must refuse for this type.
    std::map<uint32_t, uint32_t> formats;  // source -> destination
};
// Builds the map for types whose destination keeps the source's format.
std::map<uint32_t, uint32_t> same(std::initializer_list<uint32_t> f) {
    std::map<uint32_t, uint32_t> m;
    for (uint32_t x : f) m[x] = x;
    return m;
}
const std::vector<Accepted>& table() {
    // Entry t - 1 must describe type t, because the test looks rows up by index; a new type goes
    // at the end in number order. For type 4, source format 0 gives destination format 2, and 5
    // gives 13.
    static const std::vector<Accepted> t = {
        {1, same({0, 5})},          {2, same({0, 5})},        {3, same({5})},
        {4, {{0, 2}, {5, 13}}},     {5, {{5, 13}}},           {6, {{0, 4}, {5, 14}}},
        {7, {{5, 14}}},             {8, {{0, 4}}},            {9, {{1, 4}}},
        {10, {{1, 4}}},             {11, {{13, 5}, {2, 0}}},  {12, {{13, 5}}},
        {13, same({13, 2})},        {14, same({13})},         {15, {{13, 14}, {2, 4}}},
        {16, {{13, 14}}},           {17, {{2, 4}}},           {18, {{3, 4}}},
        {19, {{3, 4}}},             {20, same({14, 4})},      {21, same({14})},
        {22, {{14, 5}, {4, 0}}},    {23, {{14, 5}}},          {24, same({4})},
        {25, same({14, 4})},        {26, same({14})},         {27, same({4})},
        {28, same({13, 14})},       {29, same({13, 14})},     {30, same({14})},
        {31, same({0, 1, 2, 3, 4})}, {32, same({1, 2, 3, 4})}, {33, same({0, 2, 4, 5, 13, 14})},
        {34, same({0, 2, 4})},      {35, same({2})},          {36, same({5, 13, 14})},
        {37, same({5, 13, 14})},    {38, same({2, 4, 13, 14})}, {39, same({2, 4})},
        {40, same({13, 14})},       {41, same({0, 1, 2, 3, 4})}, {42, same({2, 4})},
    };
    return t;
}

// Types whose family this library builds.  Each family adds its types here.
const std::set<uint32_t> kBuiltTypes = {
    2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,  // LUTs
    1, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42};

// A valid Create record for the types that need one (null for the others).
const void* createRecord(uint32_t type) {
    // The records are static so that the returned pointers outlive this function. Offset 2 is the
    // smallest the column filter accepts and lies inside the 64-wide surfaces used here.
    static const orvaColumnFilter_t column{2};
    if (type == ORVA_COLUMN_FILTER) return &column;
    static const orvaHsvLut3D_t hsv{2, 2, 2, ORVA_OP_ADD, ORVA_OP_MULTIPLY, ORVA_OP_MULTIPLY, nullptr, nullptr, nullptr};
    static const orvaRGBLut_3D_t rgb{nullptr, nullptr, nullptr, 2};  // sizes without tables: a pass-through
    if (type == ORVA_HSV_LUT_3D) return &hsv;
    if (type == ORVA_RGB_LUT_3D) return &rgb;
    static const orvaDefringe_t defringe{9, 0, 0, 0, 0, 45.0f, 30.0f, 0.1f};
    if (type == ORVA_DEFRINGE) return &defringe;
    // The remaining types must accept a Create without a record; one that starts to need a record
    // has to be added above, or its accepted formats fail the test.
    return nullptr;
}

class FilterFactory : public orvatest::DeviceTest {};

// Every filter type has its family: none is refused as not built.
TEST_F(FilterFactory, NoTypeLeftUnbuilt) {
    for (uint32_t type = 1; type <= 42; ++type) EXPECT_EQ(kBuiltTypes.count(type), 1u) << "type " << type;
}

TEST_F(FilterFactory, EveryTypeWithEveryFormat) {
    constexpr unsigned kW = 64, kH = 32;
    std::vector<uint32_t> types;
    // 0 and 43 lie just outside the valid range 1 to 42, and the value added below is the largest
    // 32-bit one.
    for (uint32_t t = 0; t <= 43; ++t) types.push_back(t);
    types.push_back(0xFFFFFFFFu);
    for (uint32_t format = 0; format <= 14; ++format) {
        OwnedSurface src(format, kW, kH);
        for (uint32_t type : types) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", format " << format);
            // Counted after the source surface exists and anew for each type, so a difference
            // comes from this Create alone.
            const size_t before = gpurt::control::liveDeviceAllocations();
            // The range check comes before the lookup, since type 0 would wrap the index and 43
            // would run past the table.
            const Accepted* row = type >= 1 && type <= 42 ? &table()[type - 1] : nullptr;
            ASSERT_TRUE(!row || row->type == type);
            const bool accepted = row && row->formats.count(format) != 0;
            // The defaults are narrowed step by step: an unknown type stays ORVA_INVALID_VALUE
            // whatever the format, a known type with a format outside its row becomes
            // ORVA_UNSUPPORTED_SURFACE, and an accepted format of a built type becomes ORVA_OK.
            // Type 3 with format 0 is therefore unsupported, with format 5 fine.
            orvaStatus_t want = ORVA_INVALID_VALUE;
            if (row && !accepted) want = ORVA_UNSUPPORTED_SURFACE;
            if (accepted && kBuiltTypes.count(type)) want = ORVA_OK;

            // Arbitrary non-null markers, compared but not dereferenced. Starting from null would
            // hide a refused Create that stores null.
            auto* const handleSentinel = reinterpret_cast<orvaImageFiltersHandle_t>(uintptr_t(0x1111));
            auto* const dstSentinel = reinterpret_cast<orvaDeviceSurfaceBufferHandle_t>(uintptr_t(0x2222));
            orvaImageFiltersHandle_t h = handleSentinel;
            orvaDeviceSurfaceBufferHandle_t dst = dstSentinel;
            const orvaStatus_t got = orvaImageFilterCreate(&h, static_cast<orvaImageFilterType_t>(type),
                                                           const_cast<void*>(createRecord(type)), kW, kH,
                                                           src.handle(), &dst);
            ASSERT_EQ(got, want);
            if (got != ORVA_OK) {
                EXPECT_EQ(h, handleSentinel);
                EXPECT_EQ(dst, dstSentinel);
                EXPECT_EQ(gpurt::control::liveDeviceAllocations(), before);
                // Needed as well as convenient: after a refusal h and dst still hold the markers,
                // which must not reach the checks or the Destroy below.
                continue;
            }
            ASSERT_NE(dst, nullptr);
            // Read while the filter still exists, since the destination was made by its Create.
            EXPECT_EQ(dst->surfaceFmt, row->formats.at(format));
            EXPECT_EQ(dst->maxWidth, kW);  // binning without a record keeps factor 1
            EXPECT_EQ(dst->maxHeight, kH);
            EXPECT_EQ(orvaImageFiltersDestroy(h), ORVA_OK);
            // Destroying the filter must release the destination's device memory too; the test
            // makes no separate call for it.
            EXPECT_EQ(gpurt::control::liveDeviceAllocations(), before);
        }
    }
}

TEST_F(FilterFactory, NullPointersAreRefused) {
    OwnedSurface src(ORVA_I12, 64, 32);
    orvaImageFiltersHandle_t h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    // Each of the first three calls has a single null among otherwise valid arguments, so the
    // refusal can be put down to that pointer.
    EXPECT_EQ(orvaImageFilterCreate(nullptr, ORVA_WHITE_BALANCE, nullptr, 64, 32, src.handle(), &dst),
              ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaImageFilterCreate(&h, ORVA_WHITE_BALANCE, nullptr, 64, 32, nullptr, &dst), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaImageFilterCreate(&h, ORVA_WHITE_BALANCE, nullptr, 64, 32, src.handle(), nullptr),
              ORVA_INVALID_VALUE);
    // Also for types whose checks come first otherwise.
    EXPECT_EQ(orvaImageFilterCreate(&h, static_cast<orvaImageFilterType_t>(0), nullptr, 64, 32, nullptr, &dst),
              ORVA_INVALID_VALUE);
    // Both variables began as null, so this shows that none of the refused calls stored a result.
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(dst, nullptr);
}

TEST_F(FilterFactory, TraceOfCreate) {
    OwnedSurface src(ORVA_I12, 64, 32);
    // Declared outside the block so that the text can be checked after the capture has ended.
    std::string text;
    {
        orvatest::TraceCapture trace("filters");
        // Type 25 takes formats 14 and 4 only, so this source is refused, yet the trace must still
        // show its parameters and status. The type appears as a bare code, while the column filter
        // below is traced by name.
        filtertest::Filter none(static_cast<orvaImageFilterType_t>(25), nullptr, 64, 32, src.handle());
        EXPECT_EQ(none.status, ORVA_UNSUPPORTED_SURFACE);
        const orvaColumnFilter_t record{10};
        filtertest::Filter column(ORVA_COLUMN_FILTER, &record, 64, 32, src.handle());
        EXPECT_EQ(column.status, ORVA_OK);
        // Copied while both filters are still in scope, so the text holds the Creates and not the
        // column filter's later Destroy.
        text = trace.text();
    }
    EXPECT_NE(text.find("Image filter. Create\n\tfilter type: code = 25\n\tfilter parameters: "), std::string::npos)
        << text;
    EXPECT_NE(text.find("\tmax width: 64\n\tmax height: 32\n\tsource buffer:\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tStatus: ORVA_UNSUPPORTED_SURFACE\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tfilter type: column filter\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tdestination buffer:\n"), std::string::npos) << text;
    EXPECT_NE(text.find("available memory (CUDA), KB"), std::string::npos) << text;
}

}  // namespace
