// What decoding the large embedded artwork costs: the framework's PNG loader
// against the panel's direct one, picture by picture, in one run.

#include "panel/PngDecoder.h"

#include <BinaryData.h>

#include <benchmark/benchmark.h>

namespace
{
// Each iteration decodes the whole embedded picture again, so the reported time is the cost of one
// full decode with the given decoder.
template <typename Decode> void decodeWith(benchmark::State& state, const char* data, int size, Decode decode)
{
    for (auto _ : state)
    {
        auto image = decode(data, static_cast<size_t>(size));
        // Using the pixel data stops the compiler from dropping the decode as unused.
        benchmark::DoNotOptimize(image.getPixelData());
    }
}

// Gives the framework's loader the same (data, size) form as decodePng, so decodeWith can call
// either one.
juce::Image framework(const void* data, size_t size)
{
    return juce::ImageFileFormat::loadFrom(data, size);
}

// Each use registers a label_framework and a label_panel benchmark on the same resource, both
// reported in milliseconds, so the two times sit next to each other.
#define Q5_DECODE_BENCHMARKS(label, resource)                                                                \
    BENCHMARK_CAPTURE(decodeWith, label##_framework, BinaryData::resource, BinaryData::resource##Size,       \
                      framework)                                                                             \
        ->Unit(benchmark::kMillisecond);                                                                     \
    BENCHMARK_CAPTURE(decodeWith, label##_panel, BinaryData::resource, BinaryData::resource##Size,           \
                      decodePng)                                                                             \
        ->Unit(benchmark::kMillisecond);

Q5_DECODE_BENCHMARKS(background, img_Background_png)
Q5_DECODE_BENCHMARKS(veil, img_Banner_DisconnectGrey_png)
Q5_DECODE_BENCHMARKS(knobRing, img_KnobRing_png)
} // namespace
