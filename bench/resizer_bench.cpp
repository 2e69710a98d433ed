// The resizer on a 24-megapixel RGB8 frame (6000 x 4000) halved and
// enlarged by 1.5, and on a 3840 x 2160 frame to 1920 x 1080 and 1280 x 720
// in RGB8, 16-bit gray (format 4) and planar 16-bit RGB (format 14), beside
// cv::resize with INTER_LANCZOS4 of the same pixels on the same number of
// threads (1 and 8 workers).  OpenCV's Lanczos is an 8 x 8 kernel that is
// not widened when reducing, so it is a speed peer only.  Each benchmark
// alternates the two sides round by round and reports both medians, their
// ratio (peer time / Orvanta time: above 1 means Orvanta is faster) and
// the device memory of the component (output buffer and weight plan).
//
// The pillow_* cases run Pillow's LANCZOS resize of the same RGB8 frame on
// one thread (bench/resizer_pillow.py, through /usr/bin/python3) between
// the rounds of the library on one worker; peer_ms is Pillow's resize
// alone, without the interpreter's start or the frame's load.
//
//   resizer_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "core/memspace.h"
#include "core/orvadevicesurfacebuffer.h"
#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "orvanta_sdk.h"
#include "side_by_side.h"

namespace {

struct Job {
    uint32_t format, w, h, W, H;
};

// The frame of a job: RGB8 interleaved, or one-channel 16-bit (the three
// planes of format 14 are three such planes).
const cv::Mat& frame(uint32_t w, uint32_t h, bool rgb) {
    static std::vector<std::pair<std::vector<uint32_t>, cv::Mat>> frames;
    for (auto& f : frames)
        if (f.first == std::vector<uint32_t>{w, h, rgb}) return f.second;
    frames.push_back({{w, h, rgb}, benchside::texturedFrame(int(w), int(h), rgb, w + h)});
    return frames.back().second;
}

struct Source {
    MemSpace space;
    orvaDeviceSurfaceBuffer buf;
    Source(const Job& j) : buf(j.w, j.h, j.format) {
        buf.placeIn(space);
        space.allocate();
        const cv::Mat& f = frame(j.w, j.h, j.format == ORVA_RGB8);
        const uint32_t planes = j.format == ORVA_RGB16_PLANAR ? 3 : 1;
        for (uint32_t p = 0; p < planes; ++p)
            gpurt::memcpy2D(buf.data() + uint64_t(p) * buf.maxPitch * j.h, buf.pitch, f.data, f.step,
                            size_t(f.cols) * f.elemSize(), j.h, gpurt::MemcpyHostToDevice);
    }
    ~Source() { space.release(); }
};

// A resizer for the job on a source of its own; ok false when Create failed.
struct Component {
    Source src;
    orvaResizerHandle_t h = nullptr;
    unsigned bytes = 0;
    bool ok = false;
    explicit Component(const Job& j) : src(j) {
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        const double factor = std::max(2.0, std::max(double(j.w) / j.W, double(j.h) / j.H));
        ok = orvaResizerCreate(&h, j.w, j.h, std::max(j.W, 32u), std::max(j.H, 32u), factor, 0, 0, &src.buf, &dst) ==
             ORVA_OK;
        if (ok) orvaResizerGetAllocatedGpuMemorySize(h, &bytes);
    }
    ~Component() {
        if (ok) orvaResizerDestroy(h);
    }
    bool run(const Job& j) const {
        return orvaResizerTransformStretch(h, ORVA_LANCZOS, j.w, j.h, j.W, j.H) == ORVA_OK &&
               gpurt::deviceSynchronize() == gpurt::Success;
    }
};

void resize(benchmark::State& state, Job j, int threads) {
    Component c(j);
    if (!c.ok) {
        state.SkipWithError("create failed");
        return;
    }
    const cv::Mat& in = frame(j.w, j.h, j.format == ORVA_RGB8);
    cv::Mat out;
    const int planes = j.format == ORVA_RGB16_PLANAR ? 3 : 1;
    benchside::alternate(state, threads, c.bytes / 1e6, [&] { return c.run(j); },
                         [&] {
                             for (int p = 0; p < planes; ++p)
                                 cv::resize(in, out, cv::Size(int(j.W), int(j.H)), 0, 0, cv::INTER_LANCZOS4);
                             benchmark::DoNotOptimize(out.data);
                         });
}

// Pillow on one thread against the library on one worker (RGB8 only).
void pillow(benchmark::State& state, Job j) {
    Component c(j);
    if (!c.ok) {
        state.SkipWithError("create failed");
        return;
    }
    const cv::Mat& in = frame(j.w, j.h, true);
    const std::string path = "/tmp/orva_resizer_bench_frame.raw";
    {
        std::ofstream f(path, std::ios::binary);
        for (int y = 0; y < in.rows; ++y)
            f.write(reinterpret_cast<const char*>(in.ptr(y)), std::streamsize(in.cols * 3));
    }
    const std::string cmd = std::string("/usr/bin/python3 ") + ORVA_BENCH_DIR + "/resizer_pillow.py " + path + " " +
                            std::to_string(j.w) + " " + std::to_string(j.h) + " " + std::to_string(j.W) + " " +
                            std::to_string(j.H);
    gpurt::control::setWorkerThreads(1);
    std::vector<double> a, b;
    for (auto _ : state) {
        bool ok = true;
        const double ta = benchside::millis([&] { ok = c.run(j); });
        FILE* p = popen(cmd.c_str(), "r");
        double ms = 0;
        if (!ok) state.SkipWithError("transform failed");
        if (!p || std::fscanf(p, "%lf", &ms) != 1) state.SkipWithError("Pillow (python3-pil) did not run");
        if (p) pclose(p);
        a.push_back(ta);
        b.push_back(ms);
        state.SetIterationTime(ta / 1000);
    }
    std::remove(path.c_str());
    gpurt::control::setWorkerThreads(0);
    state.counters["orvanta_ms"] = benchside::median(a);
    state.counters["peer_ms"] = benchside::median(b);
    state.counters["ratio"] = benchside::median(b) / std::max(benchside::median(a), 1e-9);
    state.counters["device_MB"] = c.bytes / 1e6;
}

const Job kHalve24{ORVA_RGB8, 6000, 4000, 3000, 2000};
const Job kEnlarge24{ORVA_RGB8, 6000, 4000, 9000, 6000};
const Job k4kTo1080{ORVA_RGB8, 3840, 2160, 1920, 1080};
const Job k4kTo720{ORVA_RGB8, 3840, 2160, 1280, 720};
const Job k4kTo1080Gray16{ORVA_I16, 3840, 2160, 1920, 1080};
const Job k4kTo720Gray16{ORVA_I16, 3840, 2160, 1280, 720};
const Job k4kTo1080Planar16{ORVA_RGB16_PLANAR, 3840, 2160, 1920, 1080};

#define ORVA_RESIZE_BENCH(name, job)                                                                               \
    BENCHMARK_CAPTURE(resize, name##_1_worker, job, 1)->UseManualTime()->Unit(benchmark::kMillisecond);           \
    BENCHMARK_CAPTURE(resize, name##_8_workers, job, 8)->UseManualTime()->Unit(benchmark::kMillisecond);

ORVA_RESIZE_BENCH(rgb8_24mp_halved_vs_cv_lanczos4, kHalve24)
ORVA_RESIZE_BENCH(rgb8_24mp_x1_5_vs_cv_lanczos4, kEnlarge24)
ORVA_RESIZE_BENCH(rgb8_4k_to_1080_vs_cv_lanczos4, k4kTo1080)
ORVA_RESIZE_BENCH(rgb8_4k_to_720_vs_cv_lanczos4, k4kTo720)
ORVA_RESIZE_BENCH(gray16_4k_to_1080_vs_cv_lanczos4, k4kTo1080Gray16)
ORVA_RESIZE_BENCH(gray16_4k_to_720_vs_cv_lanczos4, k4kTo720Gray16)
ORVA_RESIZE_BENCH(planar16_4k_to_1080_vs_cv_lanczos4, k4kTo1080Planar16)
BENCHMARK_CAPTURE(pillow, rgb8_24mp_halved_1_worker_vs_pillow, kHalve24)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pillow, rgb8_4k_to_1080_1_worker_vs_pillow, k4kTo1080)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
