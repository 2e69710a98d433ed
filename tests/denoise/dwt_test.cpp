// The lifting transforms: bit for bit against a plain whole-plane lifting,
// the published values of simple planes, the subband layout, and each level
// against PyWavelets.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "cpudispatch.h"
#include "denoise_fixture.h"
#include "dwt.h"
#include "dwt_reference.h"

using denoisetest::DeviceFloats;
using denoisetest::testPlane;

namespace {

// Runs the library's forward and inverse wavelet launches on device planes and checks them from
// several independent sides. Most tests walk the kWavelets table, build a seeded random plane,
// launch, download and compare with the ref functions through expectSameBits. Others use planes
// whose bands can be worked out by hand, buffers with guard values, or coefficients computed by a
// Python script. The baseline switch and the CDF 9/7 scales are set outside the launch arguments,
// so the tests that change them put them back before they end.
struct Size {
    int w, h;
};

// Covers single samples, single rows and columns, odd and even lengths on either axis, and planes
// that are long in one direction only.
const Size kSizes[] = {{1, 1}, {1, 4}, {4, 1},   {1, 9},   {9, 1},   {2, 2},    {3, 2},   {2, 3},
                       {3, 3}, {4, 4}, {5, 7},   {6, 9},   {8, 5},   {16, 8},   {65, 9},  {33, 130},
                       {130, 33}, {64, 91}, {129, 200}, {200, 361}, {7, 400}, {1100, 21}};

using Launch = void (*)(float*, float*, int32_t, int32_t, int32_t);

// Ties a reference wavelet to the two launches that must reproduce it, so one loop body serves
// both wavelets.
struct WaveletCase {
    ref::Wavelet wavelet;
    Launch forward, inverse;
    const char* name;
};
const WaveletCase kWavelets[] = {
    {ref::Wavelet::Cdf97, launchForwardDwtCdf97, launchInverseDwtCdf97, "CDF 9/7"},
    {ref::Wavelet::Cdf53, launchForwardDwtCdf53, launchInverseDwtCdf53, "CDF 5/3"},
};

// Bit-identical (distinct NaN payloads aside, which do not occur here).
void expectSameBits(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
    // A failed ASSERT here leaves only this helper, and the calling test carries on.
    ASSERT_EQ(got.size(), want.size()) << what;
    size_t bad = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        // Comparing bytes is stricter than ==: 0.0f and -0.0f count as different, while a NaN
        // equals another with the same bits.
        if (std::memcmp(&got[i], &want[i], sizeof(float)) != 0) {
            // Only the first five differences are printed, but bad counts them all for the final
            // check.
            if (bad++ < 5) ADD_FAILURE() << what << ": element " << i << " is " << got[i] << ", expected " << want[i];
        }
    }
    EXPECT_EQ(bad, 0u) << what;
}

class DenoiseDwtTest : public orvatest::DeviceTest {};

}  // namespace

TEST_F(DenoiseDwtTest, EveryLevelMatchesWholePlaneLiftingBitForBit) {
    for (const WaveletCase& wc : kWavelets) {
        for (const Size& s : kSizes) {
            for (int levels : {1, 3}) {
                const std::string what = std::string(wc.name) + " " + std::to_string(s.w) + " x " +
                                         std::to_string(s.h) + ", " + std::to_string(levels) + " levels";
                // The seed comes from the size, so a failing case repeats with the same data: 5 x
                // 7 uses 5 * 131 + 7 = 662.
                const std::vector<float> input = testPlane(s.w, s.h, uint32_t(s.w * 131 + s.h));
                const size_t n = input.size();
                DeviceFloats plane(input), coefficients(n);
                // With 3 levels small planes shrink to a single sample on the way: 3 x 3 gives an
                // LL of 2 x 2, then 1 x 1, and the last level must pass that through as the
                // reference does.
                wc.forward(plane.get(), coefficients.get(), s.w, s.h, levels);
                const std::vector<float> want = ref::forward(input, s.w, s.h, levels, wc.wavelet);
                const std::vector<float> got = coefficients.download();
                expectSameBits(got, want, what + " forward");

                DeviceFloats back(n);
                wc.inverse(coefficients.get(), back.get(), s.w, s.h, levels);
                // The reference inverse starts from want, which has the same bits as the device
                // coefficients if the forward check passed. A difference here then comes from the
                // inverse alone.
                expectSameBits(back.download(), ref::inverse(want, s.w, s.h, levels, wc.wavelet), what + " inverse");
                // And the round trip is the input to float precision.
                const std::vector<float> restored = back.download();
                for (size_t i = 0; i < n; ++i) ASSERT_NEAR(restored[i], input[i], 1e-3f) << what << " at " << i;
            }
        }
    }
}

TEST_F(DenoiseDwtTest, TheBaselineBodyMatchesTheVectorBodyAndWholePlaneLifting) {
    struct BaselineForced {
        // The destructor clears the switch when the scope ends, so later launches and tests get
        // the normal choice of body again.
        explicit BaselineForced(bool on) { forceBaselineCpu(on); }
        ~BaselineForced() { forceBaselineCpu(false); }
    };
    // Short and tall planes (one block row and several), narrow and wide
    // ones (one walk, several walks along a block row), odd sizes.
    const Size sizes[] = {{3, 3}, {17, 5}, {65, 9}, {129, 200}, {600, 131}, {1100, 21}};
    for (const WaveletCase& wc : kWavelets)
        for (const Size& s : sizes) {
            const std::string what = std::string(wc.name) + " " + std::to_string(s.w) + " x " + std::to_string(s.h);
            const std::vector<float> input = testPlane(s.w, s.h, uint32_t(s.w * 7 + s.h));
            const size_t n = input.size();
            const std::vector<float> want = ref::forward(input, s.w, s.h, 2, wc.wavelet);
            std::vector<float> bands[2], planes[2];
            // Round 0 runs with the switch off and round 1 with it on, each on freshly uploaded
            // buffers, so neither sees the other's output.
            for (int baseline = 0; baseline < 2; ++baseline) {
                DeviceFloats plane(input), coefficients(n), back(n);
                {
                    const BaselineForced forced(baseline == 1);
                    wc.forward(plane.get(), coefficients.get(), s.w, s.h, 2);
                    bands[baseline] = coefficients.download();
                    wc.inverse(coefficients.get(), back.get(), s.w, s.h, 2);
                }
                planes[baseline] = back.download();
            }
            // The two bodies are compared with each other first, then the baseline one with the
            // reference. If all four checks hold, both bodies match the reference.
            expectSameBits(bands[1], bands[0], what + " baseline forward");
            expectSameBits(planes[1], planes[0], what + " baseline inverse");
            expectSameBits(bands[1], want, what + " forward");
            expectSameBits(planes[1], ref::inverse(want, s.w, s.h, 2, wc.wavelet), what + " inverse");
        }
}

TEST_F(DenoiseDwtTest, NothingOutsideThePlanesIsReadOrWritten) {
    // Planes inside buffers with 64 NaN guards on each side: a read past a
    // plane would carry a NaN into the result, a write would change a guard.
    constexpr size_t kGuard = 64;
    // A sum or product with a NaN operand is NaN, so a stray read that enters the lifting shows up
    // in the output.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const WaveletCase& wc : kWavelets)
        for (int w = 1; w <= 5; ++w)
            for (int h = 1; h <= 5; ++h) {
                const std::string what = std::string(wc.name) + " " + std::to_string(w) + " x " + std::to_string(h);
                const size_t n = size_t(w) * h;
                const std::vector<float> input = testPlane(w, h, uint32_t(w * 10 + h));
                std::vector<float> guarded(n + 2 * kGuard, nan);
                std::copy(input.begin(), input.end(), guarded.begin() + kGuard);
                // The output buffers are NaN throughout, not just in the guards, so an element the
                // launch fails to write also differs from the reference.
                DeviceFloats plane(guarded), coefficients(std::vector<float>(n + 2 * kGuard, nan)),
                    back(std::vector<float>(n + 2 * kGuard, nan));
                // The launches get a pointer 64 floats into the buffer. For a 3 x 3 plane the
                // buffer holds 137 floats, the plane lies at 64 to 72 and the rear guard starts at
                // 73.
                wc.forward(plane.get() + kGuard, coefficients.get() + kGuard, w, h, 3);
                const std::vector<float> c = coefficients.download();
                const std::vector<float> want = ref::forward(input, w, h, 3, wc.wavelet);
                expectSameBits(std::vector<float>(c.begin() + kGuard, c.begin() + long(kGuard + n)), want, what);
                // Checks the guards on both sides in one loop. An ordinary number written over a
                // guard makes isnan false.
                for (size_t i = 0; i < kGuard; ++i) {
                    ASSERT_TRUE(std::isnan(c[i]) && std::isnan(c[kGuard + n + i])) << what << " guard " << i;
                }
                wc.inverse(coefficients.get() + kGuard, back.get() + kGuard, w, h, 3);
                const std::vector<float> b = back.download();
                expectSameBits(std::vector<float>(b.begin() + kGuard, b.begin() + long(kGuard + n)),
                               ref::inverse(want, w, h, 3, wc.wavelet), what + " inverse");
                for (size_t i = 0; i < kGuard; ++i) {
                    ASSERT_TRUE(std::isnan(b[i]) && std::isnan(b[kGuard + n + i])) << what << " guard " << i;
                }
            }
}

TEST_F(DenoiseDwtTest, LevelCountsOfZeroAndOneRunOneLevel) {
    const std::vector<float> input = testPlane(20, 12, 5);
    for (const WaveletCase& wc : kWavelets) {
        // The expectation is fixed at one level for both counts, because ref::forward runs no
        // level at all when given 0 and would return zeros.
        const std::vector<float> want = ref::forward(input, 20, 12, 1, wc.wavelet);
        for (int levels : {0, 1}) {
            DeviceFloats plane(input), coefficients(input.size()), back(input.size());
            wc.forward(plane.get(), coefficients.get(), 20, 12, levels);
            expectSameBits(coefficients.download(), want, std::string(wc.name) + " forward");
            wc.inverse(coefficients.get(), back.get(), 20, 12, levels);
            expectSameBits(back.download(), ref::inverseLevel(want, 20, 12, wc.wavelet), std::string(wc.name) + " inverse");
        }
    }
}

TEST_F(DenoiseDwtTest, ADimensionOfOneSamplePassesThrough) {
    for (const WaveletCase& wc : kWavelets) {
        // 1 x 1: the value itself, no offset and no scale.
        DeviceFloats one(std::vector<float>{37.25f}), c1(1);
        // Three levels on one sample would let an offset or scale build up. 37.25 is exact in
        // binary, so plain equality is enough.
        wc.forward(one.get(), c1.get(), 1, 1, 3);
        EXPECT_EQ(c1.download()[0], 37.25f) << wc.name;
        // 1 x 4 and 4 x 1: the same one-dimensional transform either way.
        const std::vector<float> line = {3.0f, -8.5f, 12.0f, 4.0f};
        DeviceFloats column(line), row(line), cc(4), cr(4);
        wc.forward(column.get(), cc.get(), 1, 4, 1);
        wc.forward(row.get(), cr.get(), 4, 1, 1);
        const std::vector<float> a = cc.download(), b = cr.download();
        EXPECT_EQ(a, b) << wc.name;
        const ref::Lines l = ref::forward1d(line, wc.wavelet, 1.0f);
        // Either orientation leaves two bands empty and stores the low half, then the high half.
        // For CDF 5/3 the line gives d = {-16, -8}, for instance -8.5 - 0.5 * (3 + 12) = -16, and
        // then s = {-4.5, 6.5}, the first from 3 + 0.25 * (-16 - 16 + 2).
        EXPECT_EQ(a, (std::vector<float>{l.s[0], l.s[1], l.d[0], l.d[1]})) << wc.name;
    }
}

TEST_F(DenoiseDwtTest, ZeroPlaneThroughCdf53GivesTheOffsetBands) {
    DeviceFloats plane(std::vector<float>(16 * 8, 0.0f)), coefficients(16 * 8);
    launchForwardDwtCdf53(plane.get(), coefficients.get(), 16, 8, 1);
    const std::vector<float> c = coefficients.download();
    // The column pass leaves 0.5 in the low rows and 0 in the high rows. The row pass adds another
    // 0.5 to its low half, giving LL = 1 and LH = 0.5, and predicts constant rows exactly, so HL
    // and HH are 0. Each band is 8 x 4, hence the steps of 32.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(c[size_t(i)], 1.0f) << "LL " << i;
    for (int i = 32; i < 64; ++i) EXPECT_EQ(c[size_t(i)], 0.0f) << "HL " << i;
    for (int i = 64; i < 96; ++i) EXPECT_EQ(c[size_t(i)], 0.5f) << "LH " << i;
    for (int i = 96; i < 128; ++i) EXPECT_EQ(c[size_t(i)], 0.0f) << "HH " << i;
}

TEST_F(DenoiseDwtTest, RampThroughCdf53PredictsExactlyButAtTheMirroredRightEdge) {
    std::vector<float> ramp(16 * 8);
    // Each row rises by 1 per sample. The column pass adds the same amount to every sample of a
    // low row, so that slope is still there for the row pass.
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 16; ++i) ramp[size_t(j) * 16 + i] = float(16 * j + i);
    DeviceFloats plane(ramp), coefficients(ramp.size());
    launchForwardDwtCdf53(plane.get(), coefficients.get(), 16, 8, 1);
    const std::vector<float> c = coefficients.download();
    // HL follows the 32 values of LL. Inside a row each odd sample is the mean of its neighbours
    // and leaves 0. The last one has sample 14 on both sides, which leaves 15 - 14 = 1. These
    // values are exact in float, so EXPECT_EQ holds.
    const float* hl = c.data() + 32;  // 8 x 4
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 8; ++i) EXPECT_EQ(hl[r * 8 + i], i == 7 ? 1.0f : 0.0f) << "row " << r << " col " << i;
}

TEST_F(DenoiseDwtTest, Cdf97ScaleMultipliesLowAndDividesHighPerPass) {
    const int w = 24, h = 18;
    const std::vector<float> input = testPlane(w, h, 9);
    DeviceFloats plane(input), unit(input.size()), scaled(input.size()), back(input.size());
    launchForwardDwtCdf97(plane.get(), unit.get(), w, h, 1);
    // The launches take no scale argument, so this setting holds for both launches below. It has
    // to return to 1.0f, as the other tests compare with a reference run at k = 1.
    setDwtScales(2.0f, 2.0f);
    // Uploads the input again, so the second run does not depend on what the first left in plane.
    plane.upload(input);
    launchForwardDwtCdf97(plane.get(), scaled.get(), w, h, 1);
    launchInverseDwtCdf97(scaled.get(), back.get(), w, h, 1);
    setDwtScales(1.0f, 1.0f);
    const std::vector<float> a = unit.download(), b = scaled.download();
    const size_t ll = 12 * 9, band = 12 * 9;
    for (size_t i = 0; i < a.size(); ++i) {
        // Each pass multiplies the low half by 2 and the high half by 0.5. LL is low twice and
        // gets 4, HL and LH get 2 * 0.5 = 1, and HH gets 0.25. The bands of a 24 x 18 plane hold
        // 12 * 9 = 108 values each, so the factor changes at 108 and 324.
        const float factor = i < ll ? 4.0f : (i < ll + 2 * band ? 1.0f : 0.25f);
        EXPECT_NEAR(b[i], a[i] * factor, 1e-4f * (1.0f + std::fabs(a[i] * factor))) << i;
    }
    const std::vector<float> restored = back.download();
    // The scale must cancel in the round trip, because the inverse ran under the same setting.
    for (size_t i = 0; i < input.size(); ++i) EXPECT_NEAR(restored[i], input[i], 1e-3f) << i;
}

TEST_F(DenoiseDwtTest, SubbandLayoutOfThreeLevels) {
    // 16 x 16: LL 2 x 2 at 0..3, then HL, LH, HH of level 3 (4 each), of
    // level 2 (16 each) and of level 1 (64 each).
    const SubbandLayout layout(3, 16, 16);
    EXPECT_EQ(subbandRect(layout, 3, 0).area(), 4);
    // Sums the band areas in storage order, deepest level first: 4 + 3 * 4 = 16, 16 + 3 * 16 = 64,
    // and 64 + 3 * 64 = 256, the whole 16 x 16 plane.
    int64_t offset = subbandRect(layout, 3, 0).area();
    const int64_t expectedArea[3] = {4, 16, 64};
    const int64_t expectedOffset[3] = {4, 16, 64};
    for (int a = 3; a >= 1; --a) {
        EXPECT_EQ(offset, expectedOffset[3 - a]) << "level " << a;
        for (int type = 1; type <= 3; ++type) {
            EXPECT_EQ(subbandRect(layout, a, type).area(), expectedArea[3 - a]) << "level " << a << " band " << type;
            offset += subbandRect(layout, a, type).area();
        }
    }
    EXPECT_EQ(offset, 256);
    // A band type past HH gives an empty rectangle.
    EXPECT_EQ(subbandRect(layout, 1, 4).area(), 0);

    // Odd sizes: the band table of one level of 5 x 3 input.
    const SubbandLayout odd(1, 5, 3);
    // The low half takes the extra sample, so 5 x 3 splits into 3 + 2 columns and 2 + 1 rows. x0
    // and y0 are positions in the two-dimensional arrangement of the bands, not offsets into the
    // packed coefficients.
    const SubbandRect hl = subbandRect(odd, 1, 1), lh = subbandRect(odd, 1, 2), hh = subbandRect(odd, 1, 3);
    EXPECT_EQ(subbandRect(odd, 1, 0).width(), 3);
    EXPECT_EQ(subbandRect(odd, 1, 0).height(), 2);
    EXPECT_EQ(hl.x0, 3);
    EXPECT_EQ(hl.width(), 2);
    EXPECT_EQ(hl.height(), 2);
    EXPECT_EQ(lh.y0, 2);
    EXPECT_EQ(lh.width(), 3);
    EXPECT_EQ(lh.height(), 1);
    EXPECT_EQ(hh.width(), 2);
    EXPECT_EQ(hh.height(), 1);
}

// ------------------------------------------------------------- PyWavelets

namespace {

std::string tempPath(const std::string& name) { return ::testing::TempDir() + "orva_dwt_" + name; }

// One transform for the script to compute. The result has as many values as the plane, and an
// empty one marks failure.
struct PywtJob {
    std::vector<float> plane;
    int w, h, levels;
    const char* wavelet;
    std::vector<double> result;
};

// Runs the PyWavelets script once for all jobs; each job's result is the
// coefficients in the library's layout (empty when the script failed).
void runPywt(std::vector<PywtJob>& jobs) {
    const std::string list = tempPath("jobs.txt");
    {
        // The inner block closes the list, and each pass of the loop closes its plane file, so
        // everything is on disk before the script starts.
        std::ofstream l(list);
        for (size_t i = 0; i < jobs.size(); ++i) {
            const std::string in = tempPath(std::to_string(i) + ".f32");
            std::ofstream f(in, std::ios::binary);
            f.write(reinterpret_cast<const char*>(jobs[i].plane.data()),
                    std::streamsize(jobs[i].plane.size() * sizeof(float)));
            // One job per line, separated by spaces: input path, width, height, wavelet name,
            // level count and output path.
            l << in << " " << jobs[i].w << " " << jobs[i].h << " " << jobs[i].wavelet << " " << jobs[i].levels << " "
              << tempPath(std::to_string(i) + ".f64") << "\n";
        }
    }
    const std::string cmd = std::string("/usr/bin/python3 ") + ORVA_DENOISE_TEST_DIR + "/pywt_reference.py " + list;
    const bool ran = std::system(cmd.c_str()) == 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const std::string in = tempPath(std::to_string(i) + ".f32"), out = tempPath(std::to_string(i) + ".f64");
        if (ran) {
            std::ifstream f(out, std::ios::binary);
            std::vector<double> v(jobs[i].plane.size());
            f.read(reinterpret_cast<char*>(v.data()), std::streamsize(v.size() * sizeof(double)));
            // A missing or short output file puts the stream in a failed state, so the result
            // stays empty instead of holding partly filled data.
            if (f) jobs[i].result = std::move(v);
        }
        // The files are removed whether or not the script succeeded.
        std::remove(in.c_str());
        std::remove(out.c_str());
    }
    std::remove(list.c_str());
}

}  // namespace

TEST_F(DenoiseDwtTest, EveryLevelMatchesPyWavelets) {
    std::vector<Size> sizes;
    // Pairs each square with a plane whose sides add up to 11, from 2 x 9 to 9 x 2, so odd and
    // even lengths meet in both orders.
    for (int n = 2; n <= 9; ++n) {
        sizes.push_back({n, n});
        sizes.push_back({n, 11 - n});
    }
    for (Size s : {Size{16, 8}, Size{65, 9}, Size{33, 130}}) sizes.push_back(s);
    std::vector<PywtJob> jobs;
    std::vector<const WaveletCase*> cases;
    for (const WaveletCase& wc : kWavelets)
        for (const Size& s : sizes) {
            // Planes of 64 samples or more get three levels: 8 x 8 does, 7 x 7 with 49 samples
            // gets one.
            const int levels = s.w * s.h >= 64 ? 3 : 1;
            jobs.push_back({testPlane(s.w, s.h, uint32_t(7 * s.w + s.h), 0.0f, 255.0f), s.w, s.h, levels,
                            wc.wavelet == ref::Wavelet::Cdf97 ? "bior4.4" : "bior2.2", {}});
            // Keeps the launches of job j at index j. The pointers refer to the static kWavelets
            // table and stay valid.
            cases.push_back(&wc);
        }
    runPywt(jobs);
    for (size_t j = 0; j < jobs.size(); ++j) {
        const PywtJob& job = jobs[j];
        // Without the script's output the test fails rather than being skipped, so python3 and
        // PyWavelets are required to pass it.
        ASSERT_FALSE(job.result.empty()) << "PyWavelets (python3-pywt) did not run";
        DeviceFloats plane(job.plane), coefficients(job.plane.size());
        cases[j]->forward(plane.get(), coefficients.get(), job.w, job.h, job.levels);
        const std::vector<float> got = coefficients.download();
        // The script's results are doubles, so equality is not expected. The tolerance grows with
        // the value: for a coefficient of 1000 it is 0.002 + 0.02 = 0.022.
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], job.result[i], 2e-3 + 2e-5 * std::fabs(job.result[i]))
                << job.wavelet << " " << job.w << " x " << job.h << ", " << job.levels << " levels, element " << i;
    }
}
