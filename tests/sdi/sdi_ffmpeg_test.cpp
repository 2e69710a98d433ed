// Frames made by ffmpeg (Debian's ffmpeg, run at test time) imported by the
// library land within 2 codes of ffmpeg's own RGB conversion of the same
// frame, one test per layout ffmpeg can produce. The image is a gentle
// gradient, so that ffmpeg's chroma interpolation and our nearest chroma
// agree. Skipped when ffmpeg is not installed.
#include <cstdlib>
#include <filesystem>

#include "sdi_reference.h"

namespace {

bool haveFfmpeg() {
    static const bool have = std::system("ffmpeg -version >/dev/null 2>&1") == 0;
    return have;
}

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

constexpr uint32_t W = 66, H = 50;

struct Converted {
    std::vector<uint8_t> frame, rgb;  // ffmpeg's frame and its own RGB of it
};

// Makes the gradient in pixFmt with the matrix and range of the code's
// conversion type, and ffmpeg's conversion of that frame back to rgbFmt.
Converted ffmpegFrame(const std::string& pixFmt, uint32_t code, const std::string& rgbFmt) {
    const int type = ref::typeOf(code);
    const std::string matrix = type == 2 ? "bt709" : "bt601";
    const std::string range = type == 1 ? "pc" : "tv";
    const std::string dir = ::testing::TempDir() + "sdi_ffmpeg_" + pixFmt + "_" + std::to_string(code);
    std::filesystem::create_directories(dir);
    const std::string frame = dir + "/frame.raw", rgb = dir + "/rgb.raw";
    const std::string size = std::to_string(W) + "x" + std::to_string(H);
    std::string make = "ffmpeg -v error -y -f lavfi -i color=black:s=" + size +
                       ":d=1 -frames:v 1 -vf \"format=gbrp,geq=r='20+X/2':g='30+Y/2':b='200-X/4',"
                       "scale=out_color_matrix=" + matrix + ":out_range=" + range + ",format=" + pixFmt +
                       "\" -f rawvideo " + frame;
    std::string back = "ffmpeg -v error -y -f rawvideo -pix_fmt " + pixFmt + " -s " + size + " -i " + frame +
                       " -vf \"scale=in_color_matrix=" + matrix + ":in_range=" + range +
                       ":flags=accurate_rnd+full_chroma_int,format=" + rgbFmt + "\" -f rawvideo " + rgb;
    Converted c;
    if (std::system(make.c_str()) != 0 || std::system(back.c_str()) != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << make << "\n" << back;
        return c;
    }
    c.frame = readAll(frame);
    c.rgb = readAll(rgb);
    std::filesystem::remove_all(dir);
    return c;
}

// Imports frame with code from the host and compares with ffmpeg's RGB:
// rgb24 for 8-bit codes; rgb48le for the 10-bit codes, compared at 8 bits
// (the 10-bit paths keep the 8-bit range scale, white 1020 of 1023).
void expectClose(uint32_t code, std::vector<uint8_t> frame, const std::vector<uint8_t>& rgb) {
    orvaSDIImportFromHostHandle_t h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(orvaSDIImportFromHostCreate(&h, code, W, H, &dst), ORVA_OK);
    ASSERT_EQ(orvaSDIImportFromHostCopy(h, frame.data(), W, H), ORVA_OK);
    SurfaceReader rd(dst);
    const bool ten = ref::tenBit(code);
    ASSERT_EQ(rgb.size(), size_t(W) * H * 3 * (ten ? 2 : 1));
    int worst = 0;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t i = (size_t(y) * W + x) * 3 + c;
                const int theirs = ten ? int(ref::get16(&rgb[2 * i]) >> 8) : rgb[i];
                const int ours = ten ? rd.at(x, y, c) >> 4 : rd.at(x, y, c);
                worst = std::max(worst, std::abs(ours - theirs));
            }
    EXPECT_LE(worst, 2) << "code " << code;
    EXPECT_EQ(orvaSDIImportFromHostDestroy(h), ORVA_OK);
}

}  // namespace

class FfmpegFrames : public SdiTest {
protected:
    void SetUp() override {
        SdiTest::SetUp();
        if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    }
};

// yuv420p is Y, U, V: YV12 stores the planes as Y, V, U.
TEST_F(FfmpegFrames, Yuv420pAsYv12) {
    for (uint32_t code : {0u, 1u, 2u}) {
        Converted c = ffmpegFrame("yuv420p", code, "rgb24");
        const size_t y = size_t(W) * H, q = y / 4;
        ASSERT_EQ(c.frame.size(), y + 2 * q);
        std::vector<uint8_t> yv12(c.frame.begin(), c.frame.begin() + y);
        yv12.insert(yv12.end(), c.frame.begin() + y + q, c.frame.end());
        yv12.insert(yv12.end(), c.frame.begin() + y, c.frame.begin() + y + q);
        expectClose(code, yv12, c.rgb);
    }
}

TEST_F(FfmpegFrames, Nv12) {
    for (uint32_t code : {3u, 4u, 5u}) {
        Converted c = ffmpegFrame("nv12", code, "rgb24");
        expectClose(code, c.frame, c.rgb);
    }
}

TEST_F(FfmpegFrames, P010le) {
    for (uint32_t code : {6u, 7u, 8u}) {
        Converted c = ffmpegFrame("p010le", code, "rgb48le");
        expectClose(code, c.frame, c.rgb);
    }
}

TEST_F(FfmpegFrames, Yuv420p10le) {
    for (uint32_t code : {9u, 10u, 11u}) {
        Converted c = ffmpegFrame("yuv420p10le", code, "rgb48le");
        expectClose(code, c.frame, c.rgb);
    }
}

TEST_F(FfmpegFrames, Uyvy422AsCbYCrY) {
    for (uint32_t code : {12u, 13u, 14u}) {
        Converted c = ffmpegFrame("uyvy422", code, "rgb24");
        expectClose(code, c.frame, c.rgb);
    }
}

TEST_F(FfmpegFrames, Yuv444p) {
    for (uint32_t code : {18u, 19u, 20u}) {
        Converted c = ffmpegFrame("yuv444p", code, "rgb24");
        expectClose(code, c.frame, c.rgb);
    }
}

TEST_F(FfmpegFrames, Rgba) {
    Converted c = ffmpegFrame("rgba", 24, "rgb24");
    expectClose(24, c.frame, c.rgb);
}
