// Demosaic quality against OpenCV on synthetic scenes mosaicked from known
// RGB images: colour PSNR of HQLI, DFPD and MG beside OpenCV's bilinear,
// edge-aware and VNG demosaics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "debayer_harness.h"

using dbref::Image;
using dbref::Rgb;

namespace {

constexpr int kW = 256, kH = 192, kBorder = 6;

// Scenes in 0..1, scaled to the sample range.
Rgb scene(const std::string& name, int L) {
    Rgb c{Image(kW, kH), Image(kW, kH), Image(kW, kH)};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            double r, g, b;
            if (name == "zone plate") {
                const double dx = x - kW / 2.0, dy = y - kH / 2.0, k = M_PI / (2.2 * kW);
                const double v = 0.5 + 0.45 * std::cos(k * (dx * dx + dy * dy));
                r = v, g = 0.8 * v + 0.1, b = 0.6 * v + 0.2;
            } else if (name == "colour edges" || name == "chromatic edges") {
                // Discs and slanted bars, edges anti-aliased as a lens would
                // (4 x 4 supersampling).  "colour edges": natural colours whose
                // channels change together across an edge; "chromatic edges":
                // edges between hues where they do not.
                static const double natural[5][3] = {{0.85, 0.70, 0.60}, {0.42, 0.35, 0.30}, {0.60, 0.62, 0.72},
                                                     {0.95, 0.85, 0.55}, {0.15, 0.14, 0.16}};
                static const double saturated[5][3] = {{0.85, 0.62, 0.50}, {0.30, 0.55, 0.25}, {0.35, 0.55, 0.85},
                                                       {0.90, 0.80, 0.30}, {0.20, 0.18, 0.22}};
                const auto& cols = name == "colour edges" ? natural : saturated;
                r = g = b = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        const double u = x + (sx + 0.5) / 4, v = y + (sy + 0.5) / 4;
                        int k = int(std::floor((u + 0.6 * v) / 37.0)) % 3;
                        const double d1 = std::hypot(u - 70, v - 60), d2 = std::hypot(u - 180, v - 130);
                        if (d1 < 40) k = 3;
                        if (d2 < 50) k = d2 < 22 ? 4 : 1;
                        r += cols[k][0] / 16, g += cols[k][1] / 16, b += cols[k][2] / 16;
                    }
            } else {  // gradients
                r = double(x) / kW, g = double(y) / kH, b = 0.5 + 0.4 * std::sin(double(x + y) / 60.0);
            }
            c.r.at(x, y) = int(std::lround(r * L)), c.g.at(x, y) = int(std::lround(g * L)), c.b.at(x, y) = int(std::lround(b * L));
        }
    return c;
}

// Squared error summed over the channels, away from the frame's border.
double squaredError(const Rgb& ref, const Rgb& out) {
    double se = 0;
    const Image* A[3] = {&ref.r, &ref.g, &ref.b};
    const Image* B[3] = {&out.r, &out.g, &out.b};
    for (int c = 0; c < 3; ++c)
        for (int y = kBorder; y < kH - kBorder; ++y)
            for (int x = kBorder; x < kW - kBorder; ++x) {
                const double d = A[c]->at(x, y) - B[c]->at(x, y);
                se += d * d;
            }
    return se;
}
constexpr double kSamples = 3.0 * (kW - 2 * kBorder) * (kH - 2 * kBorder);
double psnrOf(double se, double samples, int L) { return 10.0 * std::log10(double(L) * L / (se / samples)); }

// OpenCV names a pattern by the second and third pixel of its second row.
int opencvCode(int pattern, int algorithm) {
    static const int bilinear[5] = {0, cv::COLOR_BayerBG2RGB, cv::COLOR_BayerRG2RGB, cv::COLOR_BayerGR2RGB, cv::COLOR_BayerGB2RGB};
    static const int ea[5] = {0, cv::COLOR_BayerBG2RGB_EA, cv::COLOR_BayerRG2RGB_EA, cv::COLOR_BayerGR2RGB_EA, cv::COLOR_BayerGB2RGB_EA};
    static const int vng[5] = {0, cv::COLOR_BayerBG2RGB_VNG, cv::COLOR_BayerRG2RGB_VNG, cv::COLOR_BayerGR2RGB_VNG, cv::COLOR_BayerGB2RGB_VNG};
    return algorithm == 0 ? bilinear[pattern] : (algorithm == 1 ? ea[pattern] : vng[pattern]);
}

Rgb opencvDemosaic(const Image& m, int pattern, int algorithm, bool eightBit) {
    cv::Mat raw(m.h, m.w, eightBit ? CV_8UC1 : CV_16UC1);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            if (eightBit) raw.at<uint8_t>(y, x) = uint8_t(m.at(x, y));
            else raw.at<uint16_t>(y, x) = uint16_t(m.at(x, y));
        }
    cv::Mat rgb;
    cv::cvtColor(raw, rgb, opencvCode(pattern, algorithm));
    Rgb o{Image(m.w, m.h), Image(m.w, m.h), Image(m.w, m.h)};
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = eightBit ? rgb.at<cv::Vec3b>(y, x)[c] : rgb.at<cv::Vec3w>(y, x)[c];
            o.r.at(x, y) = v[0], o.g.at(x, y) = v[1], o.b.at(x, y) = v[2];
        }
    return o;
}

std::string figures(const char* head, const std::map<std::string, double>& se, double samples, int L) {
    std::string line = head;
    for (auto& [k, v] : se) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "  %s %.2f dB", k.c_str(), psnrOf(v, samples, L));
        line += buf;
    }
    return line;
}

// Colour PSNR over the four patterns of each scene; the pooled figure of the
// zone plate, colour edges and gradients must beat OpenCV's bilinear demosaic
// (gradients alone cannot: bilinear interpolation is exact on a ramp), the
// zone plate and colour edges must on their own, and MG must reach HQLI.
// Chromatic edges (hues changing without brightness) are reported only.
TEST(DebayerQuality, BeatsOpenCvBilinearOnSyntheticScenes) {
    const char* scenes[] = {"zone plate", "colour edges", "gradients", "chromatic edges"};
    for (uint32_t format : {0u, 4u}) {
        const bool eightBit = format == 0;
        const int L = eightBit ? 255 : 65535;
        std::map<std::string, double> pooled;
        for (const char* name : scenes) {
            const Rgb truth = scene(name, L);
            std::map<std::string, double> se;
            for (int pattern = 1; pattern <= 4; ++pattern) {
                const Image m = dbref::mosaic(truth, pattern);
                se["OpenCV bilinear"] += squaredError(truth, opencvDemosaic(m, pattern, 0, eightBit));
                se["OpenCV edge-aware"] += squaredError(truth, opencvDemosaic(m, pattern, 1, eightBit));
                if (eightBit) se["OpenCV VNG"] += squaredError(truth, opencvDemosaic(m, pattern, 2, eightBit));
                for (orvaDebayerType_t t : {ORVA_HQLI, ORVA_DFPD, ORVA_MG}) {
                    if (t == ORVA_MG && eightBit) continue;
                    const dbtest::Run r = dbtest::demosaic(t, format, kW, kH, pattern, m);
                    ASSERT_EQ(ORVA_OK, r.transform);
                    se[t == ORVA_HQLI ? "HQLI" : (t == ORVA_DFPD ? "DFPD" : "MG")] += squaredError(truth, r.out);
                }
            }
            const std::string line =
                figures((std::string(eightBit ? "8-bit  " : "16-bit ") + name + ":").c_str(), se, 4 * kSamples, L);
            std::printf("%s\n", line.c_str());
            RecordProperty(std::string(eightBit ? "8bit " : "16bit ") + name, line);
            if (std::string(name) == "chromatic edges") continue;
            for (auto& [k, v] : se) pooled[k] += v;
            if (std::string(name) == "gradients") continue;
            EXPECT_LT(se["HQLI"], se["OpenCV bilinear"]) << line;
            EXPECT_LT(se["DFPD"], se["OpenCV bilinear"]) << line;
            if (!eightBit) {
                EXPECT_LE(se["MG"], se["HQLI"]) << line;
            }
        }
        const std::string line = figures(eightBit ? "8-bit  pooled:" : "16-bit pooled:", pooled, 12 * kSamples, L);
        std::printf("%s\n", line.c_str());
        EXPECT_LT(pooled["HQLI"], pooled["OpenCV bilinear"]) << line;
        EXPECT_LT(pooled["DFPD"], pooled["OpenCV bilinear"]) << line;
        if (!eightBit) {
            EXPECT_LE(pooled["MG"], pooled["HQLI"]) << line;
        }
    }
}

}  // namespace
