// The exact trace blocks of an import's and an export's Create, Copy and
// Destroy, built here from the line forms of the trace.
#include "transfer_fixture.h"

namespace {

// Free device memory in whole KB, as the trace's "available memory" lines show it. The shift drops
// a partial KB, so 2047 free bytes give "1".
std::string freeKb() {
    size_t freeBytes = 0, total = 0;
    EXPECT_EQ(gpurt::memGetInfo(&freeBytes, &total), gpurt::Success);
    return std::to_string(static_cast<int32_t>(freeBytes >> 10));
}

// Reads the surface as it is at the time of the call, so the text of a block has to be built after
// the call it describes and before a later call can change the current size. The pitch alignment
// is fixed text and is not read from the surface.
std::string surfaceLines(const char* label, const orvaDeviceSurfaceBuffer* s) {
    return std::string("\t") + label + ":\n\t\tpointer: " + pointerText(s) + "\n\t\tsurface format: " +
           std::to_string(s->surfaceFmt) + "\n\t\tpitch alignment: 4\n\t\tmax size: width = " +
           std::to_string(s->maxWidth) + ", height = " + std::to_string(s->maxHeight) +
           ", pitch = " + std::to_string(s->maxPitch) + "\n\t\tcurrent size: width = " + std::to_string(s->width) +
           ", height = " + std::to_string(s->height) + ", pitch = " + std::to_string(s->pitch) + "\n";
}

TEST_F(TransferTest, TraceBlocksOfCreateCopyDestroy) {
    TraceCapture trace;
    // An '@' stands for the thread id line and the blank line after it, which are known only once
    // the trace has been written; the loop at the end of the test expands it. No other '@' may
    // appear in the expected text, as it would be expanded too.
    std::string expected = "Product Name: Orvanta Image & Video Processing SDK\nProduct Version: 0.15.0.0\n@";

    // Import of RGB16: a 20 x 2 staging image and three 8 x 2 planes, each
    // rounded to 128 bytes.
    orvaImportFromHostHandle_t importer = nullptr;
    orvaDeviceSurfaceBufferHandle_t surface = nullptr;
    // Free memory is sampled on both sides of Create, because the block states the figure before
    // and after the allocation.
    const std::string free0 = freeKb();
    ASSERT_EQ(orvaImportFromHostCreate(&importer, ORVA_RGB16, 3, 2, &surface), ORVA_OK);
    const std::string free1 = freeKb();
    // 0.250 KB is 256 bytes: 20 x 2 = 40 bytes of staging round up to 128, and 3 x 8 x 2 = 48
    // bytes of planes to another 128. The block has three thread id lines, since the allocation
    // request and its result each end with their own.
    expected += "Import from host. Create\n\tsurface format: RGB16\n\tmax width: 3\n\tmax height: 2\n"
                "\tavailable memory (CUDA), KB: " + free0 + "\n\tcudaMalloc. Requested size, KB: 0.250\n@"
                "\tcudaMalloc: SUCCESS\n@"
                "\thandle: " + pointerText(importer) + "\n" + surfaceLines("destination buffer", surface) +
                "\tallocated component memory, KB: 0\n\tavailable memory (CUDA), KB: " + free1 +
                "\n\tStatus: ORVA_OK\n@";

    // Rows are packed: 3 pixels x 3 channels x 2 bytes = 18 bytes, which is the pitch given to
    // Copy.
    const HostImage src = HostImage::random(18, 18, 2, 9);
    ASSERT_EQ(orvaImportFromHostCopy(importer, src.bytes.data(), 3, 18, 2), ORVA_OK);
    expected += "Import from host. Copy\n\thandle: " + pointerText(importer) + "\n\tsource pointer: " +
                pointerText(src.bytes.data()) + "\n\twidth: 3\n\theight: 2\n\tpitch: 18\n\tStatus: ORVA_OK\n@";

    orvaExportToHostHandle_t exporter = nullptr;
    orvaSurfaceFormat_t fmt;
    ASSERT_EQ(orvaExportToHostCreate(&exporter, &fmt, surface), ORVA_OK);
    const std::string free2 = freeKb();
    // The figure before the allocation is free1, the one the importer's Create ended with, so
    // nothing may take device memory between the two Creates.
    expected += "Export to host. Create\n" + surfaceLines("source buffer", surface) +
                "\tavailable memory (CUDA), KB: " + free1 + "\n\tcudaMalloc. Requested size, KB: 0.125\n@"
                "\tcudaMalloc: SUCCESS\n@"
                "\thandle: " + pointerText(exporter) + "\n\tsurface format: RGB16\n"
                "\tallocated component memory, KB: 0\n\tavailable memory (CUDA), KB: " + free2 +
                "\n\tStatus: ORVA_OK\n@";

    std::vector<uint8_t> out(36);
    const orvaExportParameters_t params{ORVA_EXPORT_CONVERT_BGR};
    ASSERT_EQ(orvaExportToHostCopy(exporter, out.data(), 3, 18, 2, &params), ORVA_OK);
    // The parameters appear twice, first as an address and then decoded, so the text needs the
    // address of the very object passed to Copy.
    expected += "Export to host. Copy\n\thandle: " + pointerText(exporter) + "\n\tdestination pointer: " +
                pointerText(out.data()) + "\n\twidth: 3\n\theight: 2\n\tpitch: 18\n\texport parameters: " +
                pointerText(&params) + "\n" + surfaceLines("source buffer", surface) +
                "\torvaExportParameters_t:\n\t\tconvert: BGR\n\tStatus: ORVA_OK\n@";

    // The exporter goes first, undoing the Creates in reverse: free memory returns from free2 to
    // free1 and then to free0. The other order would leave different figures in both blocks.
    ASSERT_EQ(orvaExportToHostDestroy(exporter), ORVA_OK);
    // The "Destroy" and "Destroyed." parts form one block, with a single thread id line after the
    // status.
    expected += "Export to host. Destroy\n\thandle: " + pointerText(exporter) +
                "\n\tallocated component memory, KB: 0\n\tavailable memory (CUDA), KB: " + free2 +
                "\nExport to host. Destroyed.\n\tavailable memory (CUDA), KB: " + free1 + "\n\tStatus: ORVA_OK\n@";
    ASSERT_EQ(orvaImportFromHostDestroy(importer), ORVA_OK);
    expected += "Import from host. Destroy\n\thandle: " + pointerText(importer) +
                "\n\tallocated component memory, KB: 0\n\tavailable memory (CUDA), KB: " + free1 +
                "\nImport from host. Destroyed.\n\tavailable memory (CUDA), KB: " + free0 + "\n\tStatus: ORVA_OK\n@";

    const std::string text = trace.text();
    // The first id line found serves for all the blocks, so the traced calls must come from one
    // thread.
    const size_t id = text.find("thread id: ");
    // substr throws when its start is npos, so a trace without an id line has to end the test
    // here.
    ASSERT_NE(id, std::string::npos);
    const std::string idLine = text.substr(id, text.find('\n', id) - id) + "\n\n";
    std::string full;
    for (char c : expected) full += c == '@' ? idLine : std::string(1, c);
    // Comparing the whole text also catches extra, missing and reordered lines.
    EXPECT_EQ(text, full);
}

}  // namespace

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The labels of the device variants and of ChangeSrcBuffer.
TEST_F(TransferTest, TraceLabelsOfTheOtherCalls) {
    TraceCapture trace;
    orvaImportFromDeviceHandle_t importer = nullptr;
    orvaDeviceSurfaceBufferHandle_t surface = nullptr;
    ASSERT_EQ(orvaImportFromDeviceCreate(&importer, ORVA_I8, 4, 1, &surface), ORVA_OK);
    const HostImage src = HostImage::random(4, 4, 1, 1);
    DeviceImage dev(src);
    ASSERT_EQ(orvaImportFromDeviceCopy(importer, dev.ptr, 4, 4, 1), ORVA_OK);
    // Both exporters read the importer's surface, which is why the importer is destroyed last.
    orvaExportToDeviceHandle_t toDevice = nullptr;
    orvaExportToHostHandle_t toHost = nullptr;
    orvaSurfaceFormat_t fmt;
    ASSERT_EQ(orvaExportToDeviceCreate(&toDevice, &fmt, surface), ORVA_OK);
    ASSERT_EQ(orvaExportToHostCreate(&toHost, &fmt, surface), ORVA_OK);
    ASSERT_EQ(orvaExportToDeviceChangeSrcBuffer(toDevice, surface), ORVA_OK);
    ASSERT_EQ(orvaExportToHostChangeSrcBuffer(toHost, surface), ORVA_OK);
    // The null parameters produce the "orvaExportParameters_t: NULL" line looked for below.
    ASSERT_EQ(orvaExportToDeviceCopy(toDevice, dev.ptr, 4, 4, 1, nullptr), ORVA_OK);
    ASSERT_EQ(orvaExportToDeviceDestroy(toDevice), ORVA_OK);
    ASSERT_EQ(orvaExportToHostDestroy(toHost), ORVA_OK);
    ASSERT_EQ(orvaImportFromDeviceDestroy(importer), ORVA_OK);
    const std::string text = trace.text();
    // The closing newline belongs to the match: without it "Import from device. Destroy" would
    // also be found in the "Destroyed." line. Order and number of the lines are not checked here.
    for (const char* line :
         {"Import from device. Create\n", "Import from device. Copy\n", "Import from device. Destroy\n",
          "Import from device. Destroyed.\n", "Export to device. Create\n", "Export to device. Change source buffer\n",
          "Export to host. Change source buffer\n", "Export to device. Copy\n", "Export to device. Destroy\n",
          "Export to device. Destroyed.\n", "\torvaExportParameters_t: NULL\n"})
        EXPECT_TRUE(contains(text, line)) << line;
    // ChangeSrcBuffer: the handle and the new source.
    EXPECT_TRUE(contains(text, "Export to host. Change source buffer\n\thandle: " + pointerText(toHost) +
                                   "\n\tsource buffer:\n\t\tpointer: " + pointerText(surface) + "\n"));
}

}  // namespace
