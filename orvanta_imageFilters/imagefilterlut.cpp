// The classes of the one-dimensional LUT types and their builder.
#include "imagefilterlut.h"

#include "imagefilterfactory.h"

namespace {

// Turns a filter type and source format into a newly allocated ImageFilterLut, or into null for a
// pair the switch does not list. buildLut picks the row by type, and lutFor compares the run-time
// format with that row's template arguments, since each class needs its format at compile time.
// Static initialization hands buildLut to the factory under the Lut family.
template <int M, int... Ns>
IImageFilter* lutFor(uint32_t sourceFormat) {
    // Null until a format matches. For type 11 and format 13 the fold passes over 2 and constructs
    // the class for 13; testing made keeps the fold from allocating a second object.
    IImageFilter* made = nullptr;
    ((sourceFormat == static_cast<uint32_t>(Ns) && !made ? (made = new ImageFilterLut<SurfaceTrait<Ns>, LutTrait<M>>())
                                                         : made),
     ...);
    return made;
}

IImageFilter* buildLut(uint32_t type, uint32_t sourceFormat) {
    switch (type) {
        case 2: return lutFor<2, 0, 5>(sourceFormat);
        case 3: return lutFor<3, 5>(sourceFormat);
        case 4: return lutFor<4, 0, 5>(sourceFormat);
        case 5: return lutFor<5, 5>(sourceFormat);
        case 6: return lutFor<6, 0, 5>(sourceFormat);
        case 7: return lutFor<7, 5>(sourceFormat);
        case 9: return lutFor<9, 1>(sourceFormat);
        case 11: return lutFor<11, 2, 13>(sourceFormat);
        case 12: return lutFor<12, 13>(sourceFormat);
        case 13: return lutFor<13, 2, 13>(sourceFormat);
        case 14: return lutFor<14, 13>(sourceFormat);
        case 15: return lutFor<15, 2, 13>(sourceFormat);
        case 16: return lutFor<16, 13>(sourceFormat);
        case 18: return lutFor<18, 3>(sourceFormat);
        case 20: return lutFor<20, 4, 14>(sourceFormat);
        case 21: return lutFor<21, 14>(sourceFormat);
        case 22: return lutFor<22, 4, 14>(sourceFormat);
        case 23: return lutFor<23, 14>(sourceFormat);
        case 25: return lutFor<25, 4, 14>(sourceFormat);
        case 26: return lutFor<26, 14>(sourceFormat);
        default: return nullptr;
    }
}

const bool kRegistered = registerFilterFamily(FilterFamily::Lut, buildLut);

}  // namespace
