// Compile-time description of the look-up-table filter types: the record a
// type takes, its tables, the output format for a source format and the
// launcher that runs it.  The LUT filter classes and kernels are templates
// on LutTrait<M>, M the filter type.
#pragma once

#include <cstdint>

#include "orvanta/orva_filters.h"

// The records are plain tables without header or padding (the Bayer records
// end in their 32-bit pattern); the library copies exactly these sizes.
static_assert(sizeof(orvaLut_8_t) == 256, "record size");
static_assert(sizeof(orvaLut_8_C_t) == 768, "record size");
static_assert(sizeof(orvaLut_8_16_t) == 512, "record size");
static_assert(sizeof(orvaLut_8_16_C_t) == 1536, "record size");
static_assert(sizeof(orvaLut_10_t) == 2048, "record size");
static_assert(sizeof(orvaLut_12_8_t) == 4096, "record size");
static_assert(sizeof(orvaLut_12_8_C_t) == 12288, "record size");
static_assert(sizeof(orvaLut_12_t) == 8192, "record size");
static_assert(sizeof(orvaLut_12_C_t) == 24576, "record size");
static_assert(sizeof(orvaLut_16_t) == 32768, "record size");
static_assert(sizeof(orvaLut_16_C_t) == 98304, "record size");
static_assert(sizeof(orvaLut_16_8_t) == 16384, "record size");
static_assert(sizeof(orvaLut_16_8_C_t) == 49152, "record size");
static_assert(sizeof(orvaLut_16_fr_t) == 131072, "record size");
static_assert(sizeof(orvaLut_16_fr_C_t) == 393216, "record size");
static_assert(sizeof(orvaLut_8_16_Bayer_t) == 6 * 256 + 4, "record size");
static_assert(sizeof(orvaLut_10_Bayer_t) == 6 * 1024 + 4, "record size");
static_assert(sizeof(orvaLut_12_Bayer_t) == 6 * 4096 + 4, "record size");
static_assert(sizeof(orvaLut_16_Bayer_t) == 6 * 16384 + 4, "record size");
static_assert(sizeof(orvaLut_16_fr_Bayer_t) == 6 * 65536 + 4, "record size");

// Which launcher runs a type.
enum class LutLauncher {
    Lut,            // GPULut: 8-bit sources
    Lut16,          // GPULut16: 10- to 16-bit sources, 16-bit output
    LutTo8,         // GPULutTo8: 12- and 16-bit sources, 8-bit output
    Lut16Texture,   // GPULut16Texture: 65536-entry tables through texture objects
    Bayer,          // GPULutBayer
    BayerTexture,   // GPULutBayerTexture
};

template <int M>
struct LutTrait;

// M: the filter type; RECORD: its parameter record; ENTRY: entry type;
// ENTRIES: entries of one table; TABLES: 1 or 3; GRAY_OUT / COLOR_OUT: the
// output format for a one-channel and for a three-channel source (-1 where
// the type takes no such source); LAUNCHER; BAYER: the record ends in a
// pattern.
#define ORVA_LUT_TRAIT(M, RECORD, ENTRY, ENTRIES, TABLES, GRAY_OUT, COLOR_OUT, LAUNCHER, BAYER) \
    template <>                                                                                 \
    struct LutTrait<M> {                                                                        \
        static constexpr uint32_t type = M;                                                     \
        using record_t = RECORD;                                                                \
        using entry_t = ENTRY;                                                                  \
        static constexpr uint32_t entries = ENTRIES;                                            \
        static constexpr uint32_t tables = TABLES;                                              \
        static constexpr uint64_t tableBytes = uint64_t(ENTRIES) * sizeof(ENTRY);               \
        /* bytes of the device table: the tables without a Bayer pattern */                     \
        static constexpr uint64_t deviceBytes = tableBytes * TABLES;                            \
        static constexpr int grayOutput = GRAY_OUT;                                             \
        static constexpr int colorOutput = COLOR_OUT;                                           \
        static constexpr LutLauncher launcher = LutLauncher::LAUNCHER;                          \
        static constexpr bool bayer = BAYER;                                                    \
        static constexpr bool textured =                                                        \
            LutLauncher::LAUNCHER == LutLauncher::Lut16Texture ||                               \
            LutLauncher::LAUNCHER == LutLauncher::BayerTexture;                                 \
        static_assert(sizeof(RECORD) == deviceBytes + (BAYER ? 4 : 0), "record layout");       \
    };

ORVA_LUT_TRAIT(2, orvaLut_8_t, uint8_t, 256, 1, 0, 5, Lut, false)
ORVA_LUT_TRAIT(3, orvaLut_8_C_t, uint8_t, 256, 3, -1, 5, Lut, false)
ORVA_LUT_TRAIT(4, orvaLut_8_16_t, uint16_t, 256, 1, 2, 13, Lut, false)
ORVA_LUT_TRAIT(5, orvaLut_8_16_C_t, uint16_t, 256, 3, -1, 13, Lut, false)
ORVA_LUT_TRAIT(6, orvaLut_8_16_t, uint16_t, 256, 1, 4, 14, Lut, false)
ORVA_LUT_TRAIT(7, orvaLut_8_16_C_t, uint16_t, 256, 3, -1, 14, Lut, false)
ORVA_LUT_TRAIT(8, orvaLut_8_16_Bayer_t, uint16_t, 256, 3, 4, -1, Bayer, true)
ORVA_LUT_TRAIT(9, orvaLut_10_t, uint16_t, 1024, 1, 4, -1, Lut16, false)
ORVA_LUT_TRAIT(10, orvaLut_10_Bayer_t, uint16_t, 1024, 3, 4, -1, Bayer, true)
ORVA_LUT_TRAIT(11, orvaLut_12_8_t, uint8_t, 4096, 1, 0, 5, LutTo8, false)
ORVA_LUT_TRAIT(12, orvaLut_12_8_C_t, uint8_t, 4096, 3, -1, 5, LutTo8, false)
ORVA_LUT_TRAIT(13, orvaLut_12_t, uint16_t, 4096, 1, 2, 13, Lut16, false)
ORVA_LUT_TRAIT(14, orvaLut_12_C_t, uint16_t, 4096, 3, -1, 13, Lut16, false)
ORVA_LUT_TRAIT(15, orvaLut_12_t, uint16_t, 4096, 1, 4, 14, Lut16, false)
ORVA_LUT_TRAIT(16, orvaLut_12_C_t, uint16_t, 4096, 3, -1, 14, Lut16, false)
ORVA_LUT_TRAIT(17, orvaLut_12_Bayer_t, uint16_t, 4096, 3, 4, -1, Bayer, true)
ORVA_LUT_TRAIT(18, orvaLut_16_t, uint16_t, 16384, 1, 4, -1, Lut16, false)
ORVA_LUT_TRAIT(19, orvaLut_16_Bayer_t, uint16_t, 16384, 3, 4, -1, Bayer, true)
ORVA_LUT_TRAIT(20, orvaLut_16_t, uint16_t, 16384, 1, 4, 14, Lut16, false)
ORVA_LUT_TRAIT(21, orvaLut_16_C_t, uint16_t, 16384, 3, -1, 14, Lut16, false)
ORVA_LUT_TRAIT(22, orvaLut_16_8_t, uint8_t, 16384, 1, 0, 5, LutTo8, false)
ORVA_LUT_TRAIT(23, orvaLut_16_8_C_t, uint8_t, 16384, 3, -1, 5, LutTo8, false)
ORVA_LUT_TRAIT(24, orvaLut_16_Bayer_t, uint16_t, 16384, 3, 4, -1, Bayer, true)
ORVA_LUT_TRAIT(25, orvaLut_16_fr_t, uint16_t, 65536, 1, 4, 14, Lut16Texture, false)
ORVA_LUT_TRAIT(26, orvaLut_16_fr_C_t, uint16_t, 65536, 3, -1, 14, Lut16Texture, false)
ORVA_LUT_TRAIT(27, orvaLut_16_fr_Bayer_t, uint16_t, 65536, 3, 4, -1, BayerTexture, true)
#undef ORVA_LUT_TRAIT

// The output format of type M for a source of the given channel count.
template <int M>
constexpr int lutOutputFormat(uint32_t sourceChannels) {
    return sourceChannels == 1 ? LutTrait<M>::grayOutput : LutTrait<M>::colorOutput;
}
