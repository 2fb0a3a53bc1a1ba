// PNG encoding speed of export frames: a smooth gradient with noise stands in
// for a rendered picture (flat areas, soft glows, a textured floor).
#include <benchmark/benchmark.h>

#include <random>

#include "system/PngEncoder.h"

// Measures PngEncoder on one synthetic RGB frame, built before the timed loop and encoded anew in
// each iteration, and reports the frame rate and the encoded size.
static RgbImage MakeFrame(int widthPx, int heightPx) {
    RgbImage image;
    image.widthPx = widthPx;
    image.heightPx = heightPx;
    image.pixels.resize(image.RowBytes() * heightPx);
    // The fixed seed repeats the same noise in every run, which keeps times and sizes comparable.
    std::mt19937 random(3);
    for (int y = 0; y < heightPx; ++y)
        for (int x = 0; x < widthPx; ++x)
            for (int c = 0; c < 3; ++c) {
                // At x = 639, y = 359, c = 2 the gradient is (1917 + 718) / 8 = 329; noise adds 0
                // to 5, and the cast to a byte wraps 329 to 73.
                int value = (x * (c + 1) + y * 2) / 8 + static_cast<int>(random() % 6);
                image.pixels[(static_cast<size_t>(y) * widthPx + x) * 3 + c] =
                    static_cast<uint8_t>(value);
            }
    return image;
}

static void EncodeFrame(benchmark::State& state) {
    RgbImage frame = MakeFrame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> png = PngEncoder::Encode(frame);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["PNG bytes"] = static_cast<double>(bytes);
}
BENCHMARK(EncodeFrame)->Args({640, 360})->Args({1280, 720})->Unit(benchmark::kMillisecond);
