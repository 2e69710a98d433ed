// Host references of the look-up-table filters: how a sample picks its
// table entry (numpy-style indexing of the published tables: T[s & (2^b - 1)],
// T[s >> 2], the interpolation (T[i](4 - f) + T[i + 1] f) >> 2 with a guard
// entry, T[s]) and where each output sample of a frame comes from, so that
// a whole destination, row padding and untouched bytes included, can be
// predicted from the source bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace lutref {

enum class Index { Direct, Mask10, Mask12, Mask14, Interpolate, Shift2, Full };

// One filter type: its record's tables and how a sample indexes them.
struct TypeInfo {
    uint32_t type;
    uint32_t entries;     // per table
    uint32_t entryBytes;  // 1 or 2
    uint32_t tables;      // 1 or 3
    Index index;
    bool bayer;
    size_t tableBytes() const { return size_t(entries) * entryBytes; }
    size_t recordBytes() const { return tableBytes() * tables + (bayer ? 4 : 0); }
};

inline const TypeInfo& typeInfo(uint32_t type) {
    static const TypeInfo kTypes[] = {
        {2, 256, 1, 1, Index::Direct, false},         {3, 256, 1, 3, Index::Direct, false},
        {4, 256, 2, 1, Index::Direct, false},         {5, 256, 2, 3, Index::Direct, false},
        {6, 256, 2, 1, Index::Direct, false},         {7, 256, 2, 3, Index::Direct, false},
        {8, 256, 2, 3, Index::Direct, true},          {9, 1024, 2, 1, Index::Mask10, false},
        {10, 1024, 2, 3, Index::Mask10, true},        {11, 4096, 1, 1, Index::Mask12, false},
        {12, 4096, 1, 3, Index::Mask12, false},       {13, 4096, 2, 1, Index::Mask12, false},
        {14, 4096, 2, 3, Index::Mask12, false},       {15, 4096, 2, 1, Index::Mask12, false},
        {16, 4096, 2, 3, Index::Mask12, false},       {17, 4096, 2, 3, Index::Mask12, true},
        {18, 16384, 2, 1, Index::Mask14, false},      {19, 16384, 2, 3, Index::Mask14, true},
        {20, 16384, 2, 1, Index::Interpolate, false}, {21, 16384, 2, 3, Index::Interpolate, false},
        {22, 16384, 1, 1, Index::Shift2, false},      {23, 16384, 1, 3, Index::Shift2, false},
        {24, 16384, 2, 3, Index::Interpolate, true},  {25, 65536, 2, 1, Index::Full, false},
        {26, 65536, 2, 3, Index::Full, false},        {27, 65536, 2, 3, Index::Full, true},
    };
    for (const TypeInfo& t : kTypes)
        if (t.type == type) return t;
    static const TypeInfo none{0, 0, 0, 0, Index::Direct, false};
    return none;
}

// A parameter record as raw bytes: the tables one after the other.
struct Record {
    TypeInfo info;
    std::vector<uint8_t> bytes;

    explicit Record(uint32_t type) : info(typeInfo(type)), bytes(info.recordBytes(), 0) {}
    uint32_t entry(uint32_t table, uint32_t i) const {
        const uint8_t* p = bytes.data() + table * info.tableBytes() + size_t(i) * info.entryBytes;
        return info.entryBytes == 1 ? p[0] : uint32_t(p[0]) | uint32_t(p[1]) << 8;
    }
    void setEntry(uint32_t table, uint32_t i, uint32_t v) {
        uint8_t* p = bytes.data() + table * info.tableBytes() + size_t(i) * info.entryBytes;
        p[0] = uint8_t(v);
        if (info.entryBytes == 2) p[1] = uint8_t(v >> 8);
    }
    void setPattern(uint32_t pattern) { std::memcpy(bytes.data() + info.tableBytes() * 3, &pattern, 4); }
    void randomize(uint32_t seed) {
        std::mt19937 rng(seed);
        const size_t n = info.tableBytes() * info.tables;  // the pattern stays
        for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(rng());
    }
    void* data() { return bytes.data(); }

    // The output of sample s through table t.
    uint32_t map(uint32_t t, uint32_t s) const {
        switch (info.index) {
            case Index::Direct: return entry(t, s & 0xFF);
            case Index::Mask10: return entry(t, s & 1023);
            case Index::Mask12: return entry(t, s & 4095);
            case Index::Mask14: return entry(t, s & 16383);
            case Index::Shift2: return entry(t, (s & 0xFFFF) >> 2);
            case Index::Full: return entry(t, s & 0xFFFF);
            case Index::Interpolate: {
                const uint32_t i = (s & 0xFFFF) >> 2, f = s & 3;
                const uint32_t next = i == 16383 ? entry(t, 16383) : entry(t, i + 1);  // the guard entry
                return (entry(t, i) * (4 - f) + next * f) >> 2;
            }
        }
        return 0;
    }
};

// Bayer site colour (0 R, 1 G, 2 B) of row y, column x for patterns 1..4.
inline uint32_t bayerSite(uint32_t pattern, uint32_t y, uint32_t x) {
    static const char* const kLayouts[4] = {"RGGB", "BGGR", "GBRG", "GRBG"};
    const char c = kLayouts[pattern - 1][(y & 1) * 2 + (x & 1)];
    return c == 'R' ? 0 : c == 'G' ? 1 : 2;
}

// A surface's memory as host bytes: planes of maxPitch x maxHeight, rows at
// the current pitch.
struct HostImage {
    std::vector<uint8_t> bytes;
    uint32_t pitch = 0;     // current
    size_t planeBytes = 0;  // maxPitch * maxHeight
    uint32_t bytesPerSample = 1;

    uint32_t sample(uint32_t plane, uint32_t y, uint32_t j) const {
        const uint8_t* p = bytes.data() + plane * planeBytes + size_t(y) * pitch + size_t(j) * bytesPerSample;
        return bytesPerSample == 1 ? p[0] : uint32_t(p[0]) | uint32_t(p[1]) << 8;
    }
    void setSample(uint32_t plane, uint32_t y, uint32_t j, uint32_t v) {
        uint8_t* p = bytes.data() + plane * planeBytes + size_t(y) * pitch + size_t(j) * bytesPerSample;
        p[0] = uint8_t(v);
        if (bytesPerSample == 2) p[1] = uint8_t(v >> 8);
    }
    uint32_t samplesPerRow() const { return pitch / bytesPerSample; }
};

}  // namespace lutref

namespace lutref {

// The destination a LUT filter leaves: expected starts as the sentinel-
// filled destination and receives every sample the filter writes, computed
// from the source bytes (row padding included) by the layout rules of the
// kernels: samples keep their position where source and destination have
// the same layout; an interleaved RGB8 row is read in groups of three words
// (four pixels), words at or past the source pitch counting as 0; 16-bit
// rows going to 8 bits are read two words per output word (or per three
// interleaved output words), the second word clamped to the row's last.
// Nothing at or past a row's pitch, nor at or past row h, is written.
inline void expectDestination(const Record& rec, uint32_t srcFormat, uint32_t dstFormat, uint32_t pattern,
                              const HostImage& src, uint32_t h, HostImage& expected) {
    const bool srcPlanar = srcFormat == 13 || srcFormat == 14, dstPlanar = dstFormat == 13 || dstFormat == 14;
    const bool srcRgb8 = srcFormat == 5, dstRgb8 = dstFormat == 5;
    const uint32_t three = rec.info.tables == 3 && !rec.info.bayer;
    const uint32_t srcPitchW = src.pitch / 4;
    const uint32_t dstSamples = expected.samplesPerRow();
    for (uint32_t y = 0; y < h; ++y) {
        if (rec.info.bayer) {
            for (uint32_t j = 0; j < dstSamples; ++j)
                expected.setSample(0, y, j, rec.map(bayerSite(pattern, y, j), src.sample(0, y, j)));
        } else if (src.bytesPerSample == expected.bytesPerSample && srcRgb8 == dstRgb8) {
            const uint32_t planes = dstPlanar ? 3 : 1;
            for (uint32_t p = 0; p < planes; ++p)
                for (uint32_t j = 0; j < dstSamples; ++j) {
                    const uint32_t t = !three ? 0 : dstPlanar ? p : j % 3;
                    expected.setSample(p, y, j, rec.map(t, src.sample(p, y, j)));
                }
        } else if (srcFormat == 0) {
            for (uint32_t j = 0; j < dstSamples; ++j) expected.setSample(0, y, j, rec.map(0, src.sample(0, y, j)));
        } else if (srcRgb8) {
            for (uint32_t c = 0; c < 3; ++c)
                for (uint32_t j = 0; j < dstSamples; ++j) {
                    const uint32_t group = j / 4, byte = 3 * j + c;
                    if (3 * group >= srcPitchW) continue;
                    const uint32_t s = byte / 4 < srcPitchW ? src.sample(0, y, byte) : 0;
                    expected.setSample(c, y, j, rec.map(three ? c : 0, s));
                }
        } else {
            // 16-bit gray or planar to 8 bits.
            auto sampleAt = [&](uint32_t plane, uint32_t x, uint32_t k) {
                const uint32_t word = k < 2 ? 2 * x : std::min(2 * x + 1, srcPitchW - 1);
                return src.sample(plane, y, 2 * word + (k & 1));
            };
            for (uint32_t p = 0; p < expected.pitch; ++p) {
                if (!dstRgb8) {
                    const uint32_t x = p / 4;
                    if (2 * x >= srcPitchW) continue;
                    expected.setSample(0, y, p, rec.map(0, sampleAt(0, x, p % 4)));
                } else {
                    const uint32_t x = p / 12, q = p % 12, k = q / 3, c = q % 3;
                    if (2 * x >= srcPitchW) continue;
                    expected.setSample(0, y, p, rec.map(three ? c : 0, sampleAt(c, x, k)));
                }
            }
        }
    }
    (void)srcPlanar;
}

}  // namespace lutref
