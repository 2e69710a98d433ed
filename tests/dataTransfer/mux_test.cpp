// The source multiplexer: the output aliases the selected input (no memory,
// no launches), inputs must match input 0, and refusals leave nothing behind.
#include <algorithm>
#include <cstring>

#include "transfer_fixture.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool sameRecord(const orvaDeviceSurfaceBuffer& a, const orvaDeviceSurfaceBuffer& b) {
    return a.surfaceFmt == b.surfaceFmt && a.channels == b.channels && a.bytesPerChannel == b.bytesPerChannel &&
           a.maxWidth == b.maxWidth && a.maxHeight == b.maxHeight && a.maxPitch == b.maxPitch &&
           a.width == b.width && a.height == b.height && a.pitch == b.pitch && a.memory.cell == b.memory.cell &&
           a.memory.offset == b.memory.offset && a.memory.count == b.memory.count;
}

class Mux : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(orvaImportFromHostCreate(&importers[i], ORVA_RGB8, 16, 8, &inputs[i]), ORVA_OK);
            // Different pixels and current sizes per input.
            const HostImage im = HostImage::random(3 * 16, 3 * 16, 8, 100 + i);
            ASSERT_EQ(orvaImportFromHostCopy(importers[i], im.bytes.data(), 16 - i, im.pitch, 8 - i), ORVA_OK);
        }
    }
    void TearDown() override {
        for (auto* h : importers) EXPECT_EQ(orvaImportFromHostDestroy(h), ORVA_OK);
        TransferTest::TearDown();
    }
    orvaImportFromHostHandle_t importers[3] = {};
    orvaDeviceSurfaceBufferHandle_t inputs[3] = {};
};

TEST_F(Mux, SelectionAliasesTheInput) {
    orvaMuxHandle_t mux = nullptr;
    orvaDeviceSurfaceBufferHandle_t out = nullptr;
    ASSERT_EQ(orvaMuxCreate(&mux, inputs, 3, &out), ORVA_OK);
    EXPECT_TRUE(sameRecord(*out, *inputs[0]));
    EXPECT_EQ(out->pitchAlignment, 4u);
    for (unsigned k : {2u, 1u, 0u, 2u}) {
        ASSERT_EQ(orvaMuxSelect(mux, k), ORVA_OK);
        EXPECT_TRUE(sameRecord(*out, *inputs[k]));
        EXPECT_EQ(out->data(), inputs[k]->data());
        // An export created on the output reads the selected input's pixels.
        orvaExportToHostHandle_t exporter = nullptr;
        orvaSurfaceFormat_t fmt;
        ASSERT_EQ(orvaExportToHostCreate(&exporter, &fmt, out), ORVA_OK);
        std::vector<uint8_t> viaMux(out->pitch * out->height);
        ASSERT_EQ(orvaExportToHostCopy(exporter, viaMux.data(), out->width, out->pitch, out->height, nullptr), ORVA_OK);
        const HostImage direct = readSurface(inputs[k]);
        for (uint32_t r = 0; r < out->height; ++r)
            EXPECT_TRUE(std::equal(direct.row(r), direct.row(r) + direct.rowBytes, viaMux.data() + r * out->pitch));
        EXPECT_EQ(orvaExportToHostDestroy(exporter), ORVA_OK);
    }
    EXPECT_EQ(orvaMuxSelect(mux, 3), ORVA_INVALID_SIZE);
    EXPECT_TRUE(sameRecord(*out, *inputs[2]));  // unchanged by the refused Select
    // The output is a copy: a later change of the input shows at the next Select.
    const HostImage im = HostImage::random(3 * 16, 3 * 16, 8, 7);
    ASSERT_EQ(orvaImportFromHostCopy(importers[2], im.bytes.data(), 4, im.pitch, 3), ORVA_OK);
    EXPECT_EQ(out->width, 14u);
    ASSERT_EQ(orvaMuxSelect(mux, 2), ORVA_OK);
    EXPECT_EQ(out->width, 4u);
    // No memory and no GPU work of its own.
    const size_t before = gpurt::control::liveDeviceBytes();
    const unsigned long long launchesBefore = gpurt::control::launchCount();
    orvaMuxHandle_t second = nullptr;
    orvaDeviceSurfaceBufferHandle_t secondOut = nullptr;
    ASSERT_EQ(orvaMuxCreate(&second, inputs, 3, &secondOut), ORVA_OK);
    ASSERT_EQ(orvaMuxSelect(second, 1), ORVA_OK);
    EXPECT_EQ(gpurt::control::liveDeviceBytes(), before);
    EXPECT_EQ(gpurt::control::launchCount(), launchesBefore);
    EXPECT_EQ(orvaMuxDestroy(second), ORVA_OK);

    EXPECT_EQ(orvaMuxDestroy(mux), ORVA_OK);
    EXPECT_EQ(orvaMuxDestroy(mux), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaMuxSelect(mux, 0), ORVA_INVALID_HANDLE);
    // The inputs stay valid and usable.
    EXPECT_EQ(readSurface(inputs[0]).bytes.size(), size_t(inputs[0]->pitch) * inputs[0]->height);
}

TEST_F(Mux, SingleInput) {
    orvaMuxHandle_t mux = nullptr;
    orvaDeviceSurfaceBufferHandle_t out = nullptr;
    ASSERT_EQ(orvaMuxCreate(&mux, inputs + 1, 1, &out), ORVA_OK);
    EXPECT_TRUE(sameRecord(*out, *inputs[1]));
    EXPECT_EQ(orvaMuxSelect(mux, 0), ORVA_OK);
    TraceCapture trace;
    EXPECT_EQ(orvaMuxSelect(mux, 1), ORVA_INVALID_SIZE);
    EXPECT_TRUE(contains(trace.text(), "\tSelected input: 1\nIndex of source buffer is out of range\n"
                                       "\tStatus: ORVA_INVALID_SIZE\n"));
    EXPECT_EQ(orvaMuxDestroy(mux), ORVA_OK);
}

// Every input is compared with input 0, in the order of the fields; inputs
// without a size are refused rather than taken as a new reference.
TEST_F(Mux, CreateRefusals) {
    orvaDeviceSurfaceBuffer otherFormat(16, 8, ORVA_BGR8), otherWidth(15, 8, ORVA_RGB8),
        otherHeight(16, 9, ORVA_RGB8), otherPitch(16, 8, ORVA_RGB8), empty(0u, 0u, ORVA_RGB8);
    otherPitch.maxPitch += 4;
    struct Case {
        std::vector<orvaDeviceSurfaceBuffer*> surfaces;
        bool nullArray;
        orvaStatus_t status;
        std::string line;
    };
    const Case cases[] = {
        {{inputs[0], inputs[1], &otherFormat}, false, ORVA_INVALID_FORMAT,
         "\tSurface format does not match appropriate value from surface buffer  [2]\n"},
        {{inputs[0], &otherWidth}, false, ORVA_INVALID_FORMAT,
         "\tmaxWidth does not match appropriate value from surface buffer  [1]\n"},
        {{inputs[0], &otherHeight}, false, ORVA_INVALID_FORMAT,
         "\tmaxHeight does not match appropriate value from surface buffer  [1]\n"},
        {{inputs[0], inputs[2], &otherPitch}, false, ORVA_INVALID_FORMAT,
         "\tmaxPitch does not match appropriate value from surface buffer  [2]\n"},
        {{&empty, inputs[0]}, false, ORVA_INVALID_VALUE,
         "\tmaxWidth, maxHeight and maxPitch have to be greater than 0 in surface buffer  [0]\n"},
        {{inputs[0], &empty, inputs[1]}, false, ORVA_INVALID_VALUE,
         "\tmaxWidth, maxHeight and maxPitch have to be greater than 0 in surface buffer  [1]\n"},
        {{inputs[0], nullptr}, false, ORVA_INVALID_VALUE, "\tsrcBuffers[1] has not to be NULL\n"},
        {{}, false, ORVA_INVALID_VALUE, "NumberOfInputs has to be 1 or greater\n"},
        {{inputs[0]}, true, ORVA_INVALID_VALUE, "srcBuffers array has not to be NULL\n"},
    };
    for (const Case& c : cases) {
        TraceCapture trace;
        orvaMuxHandle_t mux = nullptr;
        orvaDeviceSurfaceBufferHandle_t out = nullptr;
        EXPECT_EQ(orvaMuxCreate(&mux, c.nullArray ? nullptr : c.surfaces.data(), unsigned(c.surfaces.size()), &out),
                  c.status)
            << c.line;
        EXPECT_EQ(mux, nullptr);
        EXPECT_EQ(out, nullptr);
        const std::string text = trace.text();
        EXPECT_TRUE(contains(text, c.line + "\tStatus: ")) << text;
    }
}

TEST_F(Mux, TraceOfCreate) {
    TraceCapture trace;
    orvaMuxHandle_t mux = nullptr;
    orvaDeviceSurfaceBufferHandle_t out = nullptr;
    ASSERT_EQ(orvaMuxCreate(&mux, inputs, 2, &out), ORVA_OK);
    const std::string text = trace.text();
    const std::string start = "Mux. Create\n\tNumber of inputs: 2\n\tBuffer:\n\t\tpointer: " + pointerText(inputs[0]);
    EXPECT_TRUE(contains(text, start)) << text;
    EXPECT_TRUE(contains(text, "\tBuffer:\n\t\tpointer: " + pointerText(inputs[1])));
    EXPECT_TRUE(contains(text, "\thandle: " + pointerText(mux) + "\n\tdestination buffer:\n\t\tpointer: " +
                                   pointerText(out) + "\n"));
    EXPECT_EQ(orvaMuxDestroy(mux), ORVA_OK);
}

}  // namespace
