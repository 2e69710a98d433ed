// The column filter and its kernel.
#include "imagefiltercolumn.h"

#include "imagefilterfactory.h"
#include "streamglobal.h"
#include "tracerecords.h"

// Overwrites one column of a 12-bit frame, row by row, with the sample two places to its left. The
// offset is taken and checked once at Create, checked again against the current width at each
// Transform, then handed through run to a kernel with one thread per row. The destination record
// shares the source's memory, so it has to be pointed there again whenever a new source is
// attached.
template <class Trait>
void ImageFilterColumn<Trait>::takeRecord(const orvaColumnFilter_t* record, FilterCall) {
    columnOffset = record->columnOffset;
    traceColumnFilter(record);
    // The kernel reads at offset - 2, so 0 or 1 would reach before the row. Refusing negatives
    // here also makes the later unsigned casts sound.
    if (columnOffset < 2) {
        traceLine("columnOffset < 2");
        orvaRaise(ORVA_INVALID_VALUE, kSites.file, kBelowTwoLine);
    }
    // A column at or beyond the row would be written outside it.
    if (static_cast<uint32_t>(columnOffset) >= this->createMaxWidth)
        orvaRaise(ORVA_INVALID_VALUE, kSites.file, kBeyondCreateWidthLine);
    this->initialized = true;
}

template <class Trait>
void ImageFilterColumn<Trait>::checkReady(uint32_t width, uint32_t) {
    // The current width may be below the one given at Create: offset 700 passes for 1024 columns
    // but is refused for a 640-wide image.
    if (static_cast<uint32_t>(columnOffset) >= width) orvaRaise(ORVA_INVALID_VALUE, kSites.file, kBeyondWidthLine);
}

template <class Trait>
void ImageFilterColumn<Trait>::planOwnMemory() {
    this->dstBuffer->memory = this->source->memory;
}

template <class Trait>
void ImageFilterColumn<Trait>::attach(orvaDeviceSurfaceBuffer* newSource, TraceHandle& trace) {
    // The base attach goes first, because the next line copies the memory of the new source.
    AttachableComponent::attach(newSource, trace);
    this->dstBuffer->memory = this->source->memory;
}

template <class Trait>
void ImageFilterColumn<Trait>::run(uint32_t width, uint32_t height) {
    const orvaDeviceSurfaceBuffer& s = *this->source;
    const orvaDeviceSurfaceBuffer& d = *this->dstBuffer;
    GPUColumnFilter(s.data(), s.pitch, d.data(), d.pitch, width, height, columnOffset);
}

namespace {
// One thread a row: the 16-bit sample at column offset - 2 of the source row
// goes to column offset of the destination row.
template <class Trait, unsigned Block>
struct ColumnFilterKernel {
    const uint8_t* src;
    uint32_t srcPitch;
    uint8_t* dst;
    uint32_t dstPitch;
    uint32_t height;
    uint32_t offset;

    void operator()(const gpurt::ThreadIdx& t) const {
        // With 1000 rows, two blocks give 1024 threads and the last 24 return below.
        const uint32_t row = t.blockIdx.x * Block + t.threadIdx.x;
        if (row >= height) return;
        using sample_t = typename Trait::sample_t;
        const auto* from = reinterpret_cast<const sample_t*>(src + uint64_t(srcPitch) * row);
        auto* to = reinterpret_cast<sample_t*>(dst + uint64_t(dstPitch) * row);
        // The offset counts samples, while the pitches above count bytes. No thread reads a sample
        // that another writes, so working in place needs no ordering.
        to[offset] = from[offset - 2];
    }
};
}  // namespace

void GPUColumnFilter(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t,
                     uint32_t height, int32_t columnOffset) {
    constexpr unsigned kBlock = 512;
    if (height == 0) return;
    const ColumnFilterKernel<SurfaceTrait<ORVA_I12>, kBlock> kernel{
        src, srcPitch, dst, dstPitch, height, static_cast<uint32_t>(columnOffset)};
    launchKernel("GPUColumnFilter", gpurt::Dim3(divUp(height, kBlock)), gpurt::Dim3(kBlock), kernel);
}

template class ImageFilterColumn<SurfaceTrait<ORVA_I12>>;

namespace {
[[maybe_unused]] const bool kRegistered = registerFilterFamily(FilterFamily::Column, buildFilterFor<ImageFilterColumn, ORVA_I12>);
}  // namespace
