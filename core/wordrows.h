// Kernels that walk image rows as 32-bit words: four 8-bit or two 16-bit
// samples a word, the lower-addressed sample in the low bits, pitches in
// words.  A block covers blockWords words of each of blockRows rows; blocks
// that lie in neither the last grid column nor the last grid row walk their
// whole span without bound tests, the others stop at rowWords and rows.
//
//   WordRowsGrid g{gpurt::Dim3(256, 1), 256, 16, rowWords, height};
//   launchWordRows("GPUWhiteBalance", g, [=](uint32_t y, uint32_t w0, uint32_t w1) {
//       const uint32_t* s = wordRow(src, srcPitchWords, y);
//       uint32_t* d = wordRow(dst, dstPitchWords, y);
//       for (uint32_t w = w0; w < w1; ++w) d[w] = f(s[w], y);
//   });
#pragma once

#include <algorithm>
#include <cstdint>

#include "streamglobal.h"

struct WordRowsGrid {
    gpurt::Dim3 block;    // the threads of a block, as the launch configuration names them
    uint32_t blockWords;  // words of a row one block covers
    uint32_t blockRows;   // rows one block covers
    uint32_t rowWords;    // words of a row to walk
    uint32_t rows;        // rows to walk

    gpurt::Dim3 grid() const { return gpurt::Dim3(divUp(rowWords, blockWords), divUp(rows, blockRows)); }
};

namespace wordrows_detail {
// The launch of launchStagedWordRows without its check; false when nothing
// was launched (an empty image).
template <class Stage, class Body>
bool launch(const char* label, const WordRowsGrid& g, size_t sharedBytes, Stage stage, Body body) {
    if (g.rowWords == 0 || g.rows == 0) return false;
    const gpurt::Dim3 grid = g.grid();
    const uint32_t lastX = grid.x - 1, lastY = grid.y - 1;
    auto run = [=](const gpurt::BlockIdx& first, unsigned count) {
        stage(first.shared);
        const uint32_t end = first.blockIdx.x + count;  // one past the run's last block
        const uint32_t w0 = first.blockIdx.x * g.blockWords;
        const uint32_t y0 = first.blockIdx.y * g.blockRows;
        if (end - 1 != lastX && first.blockIdx.y != lastY) {
            // Interior blocks: the whole span, no tests.
            const uint32_t w1 = end * g.blockWords;
            for (uint32_t y = y0; y < y0 + g.blockRows; ++y) body(first.shared, y, w0, w1);
            return;
        }
        const uint32_t w1 = std::min(end * g.blockWords, g.rowWords);
        const uint32_t y1 = std::min(y0 + g.blockRows, g.rows);
        for (uint32_t y = y0; y < y1; ++y) body(first.shared, y, w0, w1);
    };
    using Run = decltype(run);
    gpurt::detail::launchBlockRuns(
        gpurt::LaunchConfig{grid, g.block, sharedBytes, globalStream(), label},
        [](void* p, const gpurt::BlockIdx& first, unsigned count) { (*static_cast<Run*>(p))(first, count); }, &run);
    return true;
}
}  // namespace wordrows_detail

// Launches the grid of g on the per-thread stream and checks the launch
// under label (checkKernelLaunch).  The blocks are run in runs along a grid
// row, so that each image row is walked across the run's blocks at once:
// each run first runs stage(shared) once, with sharedBytes of block-shared
// memory (the tables it copies before the block barrier; stage sees no
// block index), then body(shared, row, firstWord, endWord) for words
// [firstWord, endWord) of each row of its blocks.  Runs of interior blocks
// walk their whole span without tests; a run that holds a block of the last
// grid column or row stops at rowWords and rows.  Nothing is launched for
// an empty image.
template <class Stage, class Body>
void launchStagedWordRows(const char* label, const WordRowsGrid& g, size_t sharedBytes, Stage stage, Body body) {
    if (wordrows_detail::launch(label, g, sharedBytes, stage, body)) checkKernelLaunch(label);
}

// As launchStagedWordRows without shared memory: body(row, firstWord,
// endWord) is called for every row of every block.
template <class Body>
void launchWordRows(const char* label, const WordRowsGrid& g, Body body) {
    launchStagedWordRows(
        label, g, 0, [](void*) {}, [=](void*, uint32_t y, uint32_t w0, uint32_t w1) { body(y, w0, w1); });
}

// As launchWordRows for the launchers whose failure is a status of their
// own: a failed launch raises status from file at line without a trace line
// (checkLaunchStatus), and kernel trace does not wait for the device.
template <class Body>
void launchWordRowsWithStatus(uint32_t status, const char* file, uint32_t line, const char* label,
                              const WordRowsGrid& g, Body body) {
    if (wordrows_detail::launch(
            label, g, 0, [](void*) {}, [=](void*, uint32_t y, uint32_t w0, uint32_t w1) { body(y, w0, w1); }))
        checkLaunchStatus(status, file, line, label);
}

// Row y of an image of 32-bit words at pitchWords words a row.
inline uint32_t* wordRow(void* base, uint32_t pitchWords, uint32_t y) {
    return static_cast<uint32_t*>(base) + static_cast<uint64_t>(pitchWords) * y;
}
inline const uint32_t* wordRow(const void* base, uint32_t pitchWords, uint32_t y) {
    return static_cast<const uint32_t*>(base) + static_cast<uint64_t>(pitchWords) * y;
}

// Samples of a word.
inline uint32_t wordLow16(uint32_t w) { return w & 0xFFFFu; }
inline uint32_t wordHigh16(uint32_t w) { return w >> 16; }
inline uint32_t wordOf16(uint32_t low, uint32_t high) { return low | (high << 16); }
inline uint32_t wordByte(uint32_t w, unsigned i) { return (w >> (8 * i)) & 0xFFu; }
inline uint32_t wordOf8(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3) {
    return b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
}
