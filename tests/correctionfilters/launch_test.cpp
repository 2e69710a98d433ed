// A kernel that fails to launch: every correction filter reports
// ORVA_INTERNAL_ERROR with its launcher's label in the trace.
#include "correction_references.h"

namespace {

using namespace corrtest;

// Makes each listed filter with a valid record, forces its next kernel launch to fail by label,
// and checks both the returned status and the trace. A second Transform on the same filter must
// then succeed, so a failure may not leave it unusable.
class LaunchFailureTest : public orvatest::DeviceTest {};

struct LaunchCase {
    orvaImageFilterType_t type;
    uint32_t format;
    // Must point to the record type that belongs to the filter type, as the void pointer carries
    // no check.
    const void* record;
    const char* label;
};

TEST_F(LaunchFailureTest, LabelOfEachKernel) {
    static const orvaBaseColorCorrection_t cc{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {255, 255, 255}};
    static const orvaGaussianFilter_t sharpen{1.0};
    static orvaToneCurve_t curve{};
    static const orvaBayerPattern_t rggb = ORVA_BAYER_RGGB, gray = ORVA_BAYER_NONE;
    // Null matrices still count as an initialised record, so Transform gets as far as the launch.
    static const orvaMad_t sam{nullptr, nullptr};
    static const orvaMad16_t sam16{nullptr, nullptr};
    const LaunchCase cases[] = {
        {ORVA_BASE_COLOR_CORRECTION, ORVA_RGB8, &cc, "GPUColorCorrection"},
        {ORVA_BASE_COLOR_CORRECTION, ORVA_I12, &cc, "GPUColorCorrection"},
        {ORVA_BASE_COLOR_CORRECTION, ORVA_RGB16_PLANAR, &cc, "GPUColorCorrection"},
        {ORVA_GAUSSIAN_SHARPEN, ORVA_I8, &sharpen, "GPUSharpenImage"},
        {ORVA_GAUSSIAN_SHARPEN, ORVA_RGB8, &sharpen, "GPUSharpenImage"},
        {ORVA_TONE_CURVE, ORVA_RGB16_PLANAR, &curve, "GPUToneCurve"},
        {ORVA_BAD_PIXEL_CORRECTION_5X5, ORVA_I8, &rggb, "BadPixelCorrection5x5_8bitsKernel"},
        {ORVA_BAD_PIXEL_CORRECTION_5X5, ORVA_I14, &rggb, "BadPixelCorrection5x5_Bayer_16bitsKernel"},
        {ORVA_BAD_PIXEL_CORRECTION_5X5, ORVA_I10, &gray, "BadPixelCorrection5x5_Gray_16bitsKernel"},
        {ORVA_SAM, ORVA_I8, &sam, "GPUMad"},
        {ORVA_SAM, ORVA_I16, &sam, "GPUMad"},
        {ORVA_SAM16, ORVA_I12, &sam16, "GPUMad16"},
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.label);
        Rig rig(c.type, c.format, 40, 6, c.record);
        ASSERT_EQ(rig.filter.status, ORVA_OK);
        upload(rig.src.surface, HostImage(40, 6, surfaceChannels(c.format), 9));
        std::string text;
        {
            orvatest::TraceCapture trace("launch");
            // Armed directly before the Transform, and for one launch only, which the successful
            // call below relies on.
            gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, c.label);
            // Sharpen gets its record at each Transform; the others use the one from creation.
            EXPECT_EQ(rig.filter.transform(c.type == ORVA_GAUSSIAN_SHARPEN ? c.record : nullptr, 40, 6),
                      ORVA_INTERNAL_ERROR);
            text = trace.text();
        }
        // The tab and the text after the label pin the whole name: GPUMad does not match a line
        // about GPUMad16.
        EXPECT_NE(text.find(std::string("\t") + c.label + " failure: "), std::string::npos) << text;
        // The next Transform works again.
        EXPECT_EQ(rig.filter.transform(c.type == ORVA_GAUSSIAN_SHARPEN ? c.record : nullptr, 40, 6), ORVA_OK);
    }
}

}  // namespace
