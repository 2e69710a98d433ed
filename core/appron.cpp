// Bordered copies: the image and its mirrored rows, then the mirrored columns.
#include "appron.h"

#include <cstring>

#include "copies.h"
#include "orvaexception.h"
#include "streamglobal.h"
#include "surfaceformat.h"

namespace {

// Builds a bordered image in two queued steps. The first places the image rows and copies them,
// mirrored, into the rows above and below; the second fills the left and right columns of all
// rows. The second step reads what the first wrote, so the order is fixed, and the corners come
// out mirrored on both axes because the border rows are complete by then. One-byte formats take
// one kernel for the rows, the others a series of queued copies.
constexpr uint32_t kMaxApron = 15;

// Each entry point below calls this itself, as each can be called without the others.
void checkApron(uint32_t apron) {
    // The column fill has kernels for borders of 1 to 15 columns only.
    if (apron < 1 || apron > kMaxApron) orvaRaise(ORVA_INTERNAL_ERROR, "appron", 25);
}

inline int64_t mirror(int64_t p, int64_t n) { return appronMirror(p, n); }

// The 64-bit operands keep row * pitch from wrapping on buffers past 4 GB.
inline uint8_t* rowAt(void* base, uint64_t pitch, uint64_t row) {
    return static_cast<uint8_t*>(base) + row * pitch;
}

// Border columns of the rows of one block, for samples of type T.
template <class T>
void fillAppronRows(uint8_t* buffer, uint64_t pitch, uint32_t W, uint32_t H, uint32_t a, uint32_t x,
                    uint32_t firstRow, uint32_t rows) {
    const int64_t X = int64_t(x) + a;
    // The mirror needs at least one sample: with a width of zero its loop would never settle on an
    // index.
    if (int64_t(W) <= X + a) return;  // no image columns
    const int64_t width = int64_t(W) - X - a;
    const int64_t L = X + width - 1;
    for (uint32_t r = firstRow; r < firstRow + rows && r < H; ++r) {
        T* row = reinterpret_cast<T*>(rowAt(buffer, pitch, r));
        // Sources are always image columns, which neither loop writes, so the fill order does not
        // matter. With X = 2 and width = 5, columns 0 and 1 take columns 4 and 3; on the right,
        // columns 7 and 8 take 5 and 4.
        for (int64_t j = 0; j < X; ++j) row[j] = row[X + mirror(j - X, width)];
        for (int64_t j = L + 1; j < int64_t(W); ++j) row[j] = row[X + mirror(j - X, width)];
    }
}

template <int N>
void launchFillAppronFor(uint8_t* buffer, uint32_t pitch, uint32_t W, uint32_t H, uint32_t a, uint32_t x) {
    using T = typename SurfaceTrait<N>::sample_t;
    // fillAppronUpTo8 covers 16 rows a block, fillAppronUpTo16 8 rows; the
    // grid is the same, so blocks of the first beyond H do nothing.
    const uint32_t rowsPerBlock = a < 8 ? 16 : 8;
    launchBlockKernel("GPUFillAppron", gpurt::Dim3(1, divUp(H, 8)), gpurt::Dim3(256, 1), 0,
                      [=](const gpurt::BlockIdx& b) {
                          fillAppronRows<T>(buffer, pitch, W, H, a, x, b.blockIdx.y * rowsPerBlock, rowsPerBlock);
                      });
}

}  // namespace

int launchFillAppron(uint32_t format, void* buffer, uint32_t bufferPitch, uint32_t W, uint32_t H, uint32_t apron,
                     uint32_t x) {
    // The format is tested before the apron, so a format above 4 returns 0 even with an apron that
    // would raise.
    if (format > 4) return 0;
    checkApron(apron);
    uint8_t* b = static_cast<uint8_t*>(buffer);
    switch (format) {
        case 0: launchFillAppronFor<0>(b, bufferPitch, W, H, apron, x); break;
        case 1: launchFillAppronFor<1>(b, bufferPitch, W, H, apron, x); break;
        case 2: launchFillAppronFor<2>(b, bufferPitch, W, H, apron, x); break;
        case 3: launchFillAppronFor<3>(b, bufferPitch, W, H, apron, x); break;
        default: launchFillAppronFor<4>(b, bufferPitch, W, H, apron, x); break;
    }
    return 0;
}

int launchCopyWithOffset(uint32_t format, void* buffer, uint32_t bufferPitch, const void* src, uint32_t srcPitch,
                         uint32_t apron, uint64_t bufferXY, uint32_t width, uint32_t height) {
    checkApron(apron);
    const uint32_t bpc = surfaceBytesPerChannel(format);
    const uint64_t X = uint32_t(bufferXY) * uint64_t(bpc ? bpc : 1);  // byte column of image column 0
    const uint64_t Y = bufferXY >> 32;
    const uint64_t H = Y + apron + height;
    uint8_t* buf = static_cast<uint8_t*>(buffer);
    // Without a source the image rows are already in the buffer.
    const uint8_t* source = src ? static_cast<const uint8_t*>(src) : buf + Y * bufferPitch + X;
    const uint64_t sourcePitch = src ? srcPitch : bufferPitch;
    // In place, the kernel writes border rows only, so no block changes an image row that another
    // block reads.
    const bool copyImage = src != nullptr;
    // A block is 256 words, or 1024 bytes, wide: a width of 2000 gives 500 words and two blocks,
    // the second copying 976 bytes.
    const uint32_t words = divUp(width, 4);
    // One thread per source word, 8 rows per block; a block writes its rows'
    // image columns into the image row and every border row mirrored from it.
    launchBlockKernel(
        "GPUCopyWithOffset", gpurt::Dim3(divUp(words, 256), divUp(height, 8)), gpurt::Dim3(256, 1), 0,
        [=](const gpurt::BlockIdx& b) {
            const uint64_t c0 = uint64_t(b.blockIdx.x) * 1024;
            if (c0 >= width) return;
            const uint64_t bytes = (width - c0 < 1024) ? width - c0 : 1024;
            for (uint32_t k = b.blockIdx.y * 8; k < b.blockIdx.y * 8 + 8 && k < height; ++k) {
                const uint8_t* s = source + k * sourcePitch + c0;
                if (copyImage) std::memcpy(buf + (Y + k) * bufferPitch + X + c0, s, bytes);
                // Only rows near an edge are mirrored into the border.
                if (k > Y + apron && k + Y + apron + 1 < height) continue;
                // One source row may feed several border rows, so the scan goes on after a match.
                // With Y = 3, apron = 3 and height = 4, row k = 1 goes to buffer rows 2 and 8.
                for (uint64_t r = 0; r < H; ++r) {
                    if (r == Y) r = Y + height;  // border rows only
                    if (r >= H) break;
                    if (uint64_t(mirror(int64_t(r) - int64_t(Y), height)) == k)
                        std::memcpy(buf + r * bufferPitch + X + c0, s, bytes);
                }
            }
        });
    return 0;
}

int copyWithOffsetMirrored(uint32_t format, void* buffer, uint32_t bufferPitch, const void* src, uint32_t srcPitch,
                           uint32_t apron, uint64_t bufferXY, uint32_t width, uint32_t height) {
    checkApron(apron);
    if (format > 4) orvaRaise(ORVA_INTERNAL_ERROR, "appron", 118);
    if (surfaceBytesPerChannel(format) == 1)
        return launchCopyWithOffset(format, buffer, bufferPitch, src, srcPitch, apron, bufferXY, width, height);
    const uint64_t rowBytes = 2ull * width;
    const uint64_t X = 2ull * uint32_t(bufferXY);
    const uint64_t Y = bufferXY >> 32;
    const uint64_t M = Y + height - 1;
    uint8_t* buf = static_cast<uint8_t*>(buffer);
    if (src)
        copy2DAsync(buf + Y * bufferPitch + X, bufferPitch, src, srcPitch, rowBytes, height,
                    gpurt::MemcpyDeviceToDevice);
    // Border rows are read back from the image rows in the buffer, so the 2D copy must be queued
    // first. With Y = 3 and height = 100, row 0 reads buffer row 6 and row 103 reads row 101.
    auto imageRow = [&](int64_t r) { return buf + (Y + mirror(r - int64_t(Y), height)) * bufferPitch + X; };
    for (uint64_t r = 0; r < Y; ++r)
        copyAsync<uint8_t>(buf + r * bufferPitch + X, imageRow(int64_t(r)), rowBytes, gpurt::MemcpyDeviceToDevice);
    for (uint64_t k = 0; k < apron; ++k) {
        const uint64_t r = M + 1 + k;
        copyAsync<uint8_t>(buf + r * bufferPitch + X, imageRow(int64_t(r)), rowBytes, gpurt::MemcpyDeviceToDevice);
    }
    return 0;
}

int copyWithAppron(uint32_t format, const void* src, uint32_t srcPitch, void* buffer, uint32_t bufferPitch,
                   uint32_t width, uint32_t height, uint32_t apron, uint64_t offsetXY) {
    checkApron(apron);
    if (format > 4) orvaRaise(ORVA_INTERNAL_ERROR, "appron", 136);
    if (width == 0 || height == 0) return 0;  // no image, no border
    const uint32_t x = uint32_t(offsetXY), y = uint32_t(offsetXY >> 32);
    // An offset of (1, 0) with apron 3 puts a 640 x 480 image at X = 4, Y = 3 in a buffer of 647 x
    // 486. The column fill is given x, not X, because it adds the apron itself.
    const uint32_t X = x + apron, Y = y + apron;
    copyWithOffsetMirrored(format, buffer, bufferPitch, src, srcPitch, apron, packAppronOffset(X, Y), width, height);
    launchFillAppron(format, buffer, bufferPitch, x + 2 * apron + width, y + 2 * apron + height, apron, x);
    return 0;
}
