// Host/device -> surface -> host/device round trips for every accepted import
// format, checked against plain per-pixel references: the destination surface
// after the import, and the caller's rows (and untouched row padding) after
// the export.
#include <algorithm>
#include <tuple>

#include "transfer_fixture.h"

namespace {

uint32_t pixelBytes(uint32_t format) { return surfaceChannels(format) * surfaceBytesPerChannel(format); }

// What the import's destination surface holds for source rows `src`: one
// image, or three planes for the planar destinations.
std::vector<std::vector<uint8_t>> referenceSurfaceRows(uint32_t format, const HostImage& src, uint32_t w,
                                                       uint32_t r) {
    const uint8_t* s = src.row(r);
    switch (format) {
        case ORVA_BGR8: {
            std::vector<uint8_t> out(3 * w);
            for (uint32_t x = 0; x < w; ++x) {
                out[3 * x + 0] = s[3 * x + 2];
                out[3 * x + 1] = s[3 * x + 1];
                out[3 * x + 2] = s[3 * x + 0];
            }
            return {out};
        }
        case ORVA_BGRX8: {
            std::vector<uint8_t> out(3 * w);
            for (uint32_t x = 0; x < w; ++x) {
                out[3 * x + 0] = s[4 * x + 2];
                out[3 * x + 1] = s[4 * x + 1];
                out[3 * x + 2] = s[4 * x + 0];
            }
            return {out};
        }
        case ORVA_RGB12:
        case ORVA_RGB16: {
            std::vector<std::vector<uint8_t>> planes(3, std::vector<uint8_t>(2 * w));
            for (uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    planes[c][2 * x] = s[6 * x + 2 * c];
                    planes[c][2 * x + 1] = s[6 * x + 2 * c + 1];
                }
            return planes;
        }
        default:
            return {std::vector<uint8_t>(s, s + pixelBytes(format) * w)};
    }
}

// The format an export of the import's destination delivers.
uint32_t exportedFormat(uint32_t importFormat) {
    switch (importFormat) {
        case ORVA_BGR8: case ORVA_BGRX8: return ORVA_RGB8;
        default: return importFormat;
    }
}

using Case = std::tuple<uint32_t /*format*/, bool /*host*/, uint32_t /*width*/>;

class RoundTrip : public TransferTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RoundTrip, ImportThenExportMatchesReference) {
    const auto [format, host, w] = GetParam();
    const uint32_t h = 35;  // not a multiple of any kernel's block rows
    const uint32_t rowBytes = pixelBytes(format) * w;
    const HostImage src = HostImage::random(rowBytes, rowBytes + 13, h, format * 7919u + w);

    // Maxima above the copy size: the current pitch differs from the maximum
    // pitch, which the planes' spacing is based on.
    const uint32_t maxW = w + 5, maxH = h + 2;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    orvaImportFromHostHandle_t importHost = nullptr;
    orvaImportFromDeviceHandle_t importDevice = nullptr;
    DeviceImage devSrc(src);
    if (host) {
        ASSERT_EQ(orvaImportFromHostCreate(&importHost, orvaSurfaceFormat_t(format), maxW, maxH, &dst), ORVA_OK);
        ASSERT_EQ(orvaImportFromHostCopy(importHost, src.bytes.data(), w, src.pitch, h), ORVA_OK);
    } else {
        ASSERT_EQ(orvaImportFromDeviceCreate(&importDevice, orvaSurfaceFormat_t(format), maxW, maxH, &dst), ORVA_OK);
        ASSERT_EQ(orvaImportFromDeviceCopy(importDevice, devSrc.ptr, w, src.pitch, h), ORVA_OK);
    }
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(dst->width, w);
    EXPECT_EQ(dst->height, h);
    EXPECT_EQ(dst->pitch, surfacePitch(dst->surfaceFmt, w));

    const int planes = surfaceIsPlanar(dst->surfaceFmt) ? 3 : 1;
    for (int p = 0; p < planes; ++p) {
        const HostImage surface = readSurface(dst, p);
        for (uint32_t r = 0; r < h; ++r) {
            const auto expected = referenceSurfaceRows(format, src, w, r)[p];
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), surface.row(r)))
                << "plane " << p << " row " << r;
        }
    }

    const uint32_t outRowBytes = pixelBytes(exportedFormat(format)) * w;
    HostImage out(outRowBytes, outRowBytes + 7, h, 0xCD);
    orvaSurfaceFormat_t outFormat = ORVA_I8;
    if (host) {
        orvaExportToHostHandle_t exporter = nullptr;
        ASSERT_EQ(orvaExportToHostCreate(&exporter, &outFormat, dst), ORVA_OK);
        ASSERT_EQ(orvaExportToHostCopy(exporter, out.bytes.data(), w, out.pitch, h, nullptr), ORVA_OK);
        EXPECT_EQ(orvaExportToHostDestroy(exporter), ORVA_OK);
        EXPECT_EQ(orvaImportFromHostDestroy(importHost), ORVA_OK);
    } else {
        DeviceImage devOut(out);
        orvaExportToDeviceHandle_t exporter = nullptr;
        ASSERT_EQ(orvaExportToDeviceCreate(&exporter, &outFormat, dst), ORVA_OK);
        ASSERT_EQ(orvaExportToDeviceCopy(exporter, devOut.ptr, w, out.pitch, h, nullptr), ORVA_OK);
        ASSERT_EQ(gpurt::streamSynchronize(gpurt::streamPerThread), gpurt::Success);
        out.bytes = readDevice(devOut.ptr, out.bytes.size());
        EXPECT_EQ(orvaExportToDeviceDestroy(exporter), ORVA_OK);
        EXPECT_EQ(orvaImportFromDeviceDestroy(importDevice), ORVA_OK);
    }
    EXPECT_EQ(uint32_t(outFormat), exportedFormat(format));

    // Planar surfaces come back interleaved: the export output is the
    // import's source for every format but the two converted 8-bit ones.
    for (uint32_t r = 0; r < h; ++r) {
        std::vector<uint8_t> expected(src.row(r), src.row(r) + rowBytes);
        if (format == ORVA_BGR8 || format == ORVA_BGRX8) expected = referenceSurfaceRows(format, src, w, r)[0];
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.row(r))) << "row " << r;
        ASSERT_TRUE(std::all_of(out.row(r) + outRowBytes, out.row(r) + out.pitch, [](uint8_t b) { return b == 0xCD; }))
            << "padding of row " << r << " was written";
    }
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return "f" + std::to_string(std::get<0>(info.param)) + (std::get<1>(info.param) ? "_host_" : "_device_") + "w" +
           std::to_string(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(AcceptedFormats, RoundTrip,
                         ::testing::Combine(::testing::Values(0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u),
                                            ::testing::Bool(), ::testing::Values(1u, 3u, 127u, 1921u)),
                         caseName);

// The B, G, R order is produced on the way out: every export delivers it,
// and the source surface (and so every other reader) keeps R, G, B.
class BgrExport : public TransferTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(BgrExport, LeavesTheSourceUntouched) {
    const uint32_t w = GetParam(), h = 35, rowBytes = 3 * w;
    const HostImage src = HostImage::random(rowBytes, rowBytes, h, 42);
    orvaImportFromHostHandle_t importer = nullptr;
    orvaDeviceSurfaceBufferHandle_t surface = nullptr;
    ASSERT_EQ(orvaImportFromHostCreate(&importer, ORVA_RGB8, w, h, &surface), ORVA_OK);
    ASSERT_EQ(orvaImportFromHostCopy(importer, src.bytes.data(), w, rowBytes, h), ORVA_OK);

    orvaExportToHostHandle_t toHost = nullptr;
    orvaExportToDeviceHandle_t toDevice = nullptr;
    orvaSurfaceFormat_t fmt;
    ASSERT_EQ(orvaExportToHostCreate(&toHost, &fmt, surface), ORVA_OK);
    EXPECT_EQ(fmt, ORVA_RGB8);
    ASSERT_EQ(orvaExportToDeviceCreate(&toDevice, &fmt, surface), ORVA_OK);
    const orvaExportParameters_t bgr{ORVA_EXPORT_CONVERT_BGR};
    const orvaExportParameters_t none{ORVA_EXPORT_CONVERT_NONE};

    auto expectOrder = [&](const HostImage& out, bool swapped) {
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(out.row(r)[3 * x + c], src.row(r)[3 * x + (swapped ? 2 - c : c)])
                        << "row " << r << " pixel " << x;
    };
    for (int round = 0; round < 2; ++round) {
        HostImage out(rowBytes, rowBytes, h, 0);
        ASSERT_EQ(orvaExportToHostCopy(toHost, out.bytes.data(), w, rowBytes, h, &bgr), ORVA_OK);
        expectOrder(out, true);
        expectOrder(readSurface(surface), false);
    }
    {
        HostImage out(rowBytes, rowBytes, h, 0);
        DeviceImage dev(out);
        ASSERT_EQ(orvaExportToDeviceCopy(toDevice, dev.ptr, w, rowBytes, h, &bgr), ORVA_OK);
        ASSERT_EQ(gpurt::streamSynchronize(gpurt::streamPerThread), gpurt::Success);
        out.bytes = readDevice(dev.ptr, out.bytes.size());
        expectOrder(out, true);
    }
    HostImage plain(rowBytes, rowBytes, h, 0);
    ASSERT_EQ(orvaExportToHostCopy(toHost, plain.bytes.data(), w, rowBytes, h, &none), ORVA_OK);
    expectOrder(plain, false);
    expectOrder(readSurface(surface), false);

    EXPECT_EQ(orvaExportToHostDestroy(toHost), ORVA_OK);
    EXPECT_EQ(orvaExportToDeviceDestroy(toDevice), ORVA_OK);
    EXPECT_EQ(orvaImportFromHostDestroy(importer), ORVA_OK);
}

INSTANTIATE_TEST_SUITE_P(Widths, BgrExport, ::testing::Values(1u, 3u, 127u, 1921u));

// Pixel values of the conversions' descriptions, and the BGR option on a
// planar source, which has no effect.
TEST_F(TransferTest, ConversionExamples) {
    struct Example {
        uint32_t format;
        std::vector<uint8_t> pixel;
        std::vector<uint8_t> surface[3];
    };
    const Example examples[] = {
        {ORVA_BGR8, {10, 20, 30}, {{30, 20, 10}}},
        {ORVA_BGRX8, {1, 2, 3, 4}, {{3, 2, 1}}},
        {ORVA_RGB12, {100, 0, 200, 0, 0x2C, 0x01}, {{100, 0}, {200, 0}, {0x2C, 0x01}}},
    };
    for (const Example& e : examples) {
        orvaImportFromHostHandle_t importer = nullptr;
        orvaDeviceSurfaceBufferHandle_t surface = nullptr;
        ASSERT_EQ(orvaImportFromHostCreate(&importer, orvaSurfaceFormat_t(e.format), 1, 1, &surface), ORVA_OK);
        ASSERT_EQ(orvaImportFromHostCopy(importer, e.pixel.data(), 1, uint32_t(e.pixel.size()), 1), ORVA_OK);
        for (int p = 0; p < (surfaceIsPlanar(surface->surfaceFmt) ? 3 : 1); ++p) {
            const HostImage s = readSurface(surface, p);
            EXPECT_EQ(std::vector<uint8_t>(s.row(0), s.row(0) + s.rowBytes), e.surface[p]) << "format " << e.format;
        }
        if (e.format == ORVA_RGB12) {
            orvaExportToHostHandle_t exporter = nullptr;
            orvaSurfaceFormat_t fmt;
            ASSERT_EQ(orvaExportToHostCreate(&exporter, &fmt, surface), ORVA_OK);
            EXPECT_EQ(fmt, ORVA_RGB12);
            std::vector<uint8_t> out(6);
            const orvaExportParameters_t bgr{ORVA_EXPORT_CONVERT_BGR};
            ASSERT_EQ(orvaExportToHostCopy(exporter, out.data(), 1, 6, 1, &bgr), ORVA_OK);
            EXPECT_EQ(out, e.pixel);
            EXPECT_EQ(orvaExportToHostDestroy(exporter), ORVA_OK);
        }
        EXPECT_EQ(orvaImportFromHostDestroy(importer), ORVA_OK);
    }
}

// Allocated sizes: 128-byte rounded staging and destination images.
TEST_F(TransferTest, AllocatedGpuMemorySize) {
    orvaImportFromHostHandle_t bgrx = nullptr;
    orvaDeviceSurfaceBufferHandle_t surface = nullptr;
    ASSERT_EQ(orvaImportFromHostCreate(&bgrx, ORVA_BGRX8, 100, 10, &surface), ORVA_OK);
    unsigned bytes = 0;
    EXPECT_EQ(orvaImportFromHostGetAllocatedGpuMemorySize(bgrx, &bytes), ORVA_OK);
    EXPECT_EQ(bytes, 4096u + 3072u);

    struct ExportCase {
        uint32_t format;
        unsigned bytes;
    };
    // RGB8 keeps a staging image for the B, G, R order; planar sources one
    // for the merge (r4(6 x 100) x 10 = 6000 -> 6016); gray sources none.
    for (const ExportCase c : {ExportCase{ORVA_RGB8, 3072u}, ExportCase{ORVA_RGB16, 6016u}, ExportCase{ORVA_I8, 0u}}) {
        orvaImportFromDeviceHandle_t importer = nullptr;
        ASSERT_EQ(orvaImportFromDeviceCreate(&importer, orvaSurfaceFormat_t(c.format), 100, 10, &surface), ORVA_OK);
        orvaExportToDeviceHandle_t exporter = nullptr;
        orvaSurfaceFormat_t fmt;
        ASSERT_EQ(orvaExportToDeviceCreate(&exporter, &fmt, surface), ORVA_OK);
        EXPECT_EQ(orvaExportToDeviceGetAllocatedGpuMemorySize(exporter, &bytes), ORVA_OK);
        EXPECT_EQ(bytes, c.bytes) << "format " << c.format;
        EXPECT_EQ(orvaExportToDeviceDestroy(exporter), ORVA_OK);
        EXPECT_EQ(orvaImportFromDeviceDestroy(importer), ORVA_OK);
    }
    EXPECT_EQ(orvaImportFromHostDestroy(bgrx), ORVA_OK);
}

}  // namespace
