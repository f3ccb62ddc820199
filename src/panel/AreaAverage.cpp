/*
 * Shrinks an image with a separable box filter. Each source row is first averaged horizontally
 * into a float buffer, and each column of that buffer is then averaged vertically into the result.
 * spansFor precomputes, for every target pixel along one axis, the first source pixel it touches
 * and the fraction of each source pixel it covers. All work is on premultiplied ARGB, and after
 * rounding every colour channel is clamped to its alpha.
 */
#include "panel/AreaAverage.h"

#include <algorithm>
#include <vector>

namespace
{
// first is a source index; weights[i] belongs to source pixel first + i.
struct Span
{
    int first = 0;
    std::vector<float> weights;
};

// For each target pixel along one axis: the source pixels it covers and how
// much of each, the weights summing to 1.
std::vector<Span> spansFor(int sourceSize, int targetSize)
{
    // Example with 5 source pixels and 2 targets: the step is 2.5. Target 0 covers [0, 2.5), which
    // gives pixels 0, 1 and 2 weights 0.4, 0.4 and 0.2. Target 1 covers [2.5, 5), which starts at
    // pixel 2 and gives 0.2, 0.4 and 0.4.
    const double step = static_cast<double>(sourceSize) / targetSize;
    std::vector<Span> spans(static_cast<size_t>(targetSize));
    for (int t = 0; t < targetSize; ++t)
    {
        const double from = t * step, to = (t + 1) * step;
        auto& span = spans[static_cast<size_t>(t)];
        span.first = static_cast<int>(from);
        // Checking s < to stops after the partly covered last pixel. Checking s < sourceSize
        // guards against floating error pushing to slightly past the source's end.
        for (int s = span.first; s < sourceSize && s < to; ++s)
        {
            // The overlap of pixel [s, s+1) with [from, to); dividing by the step makes the
            // weights sum to about 1.
            const double covered = std::min<double>(s + 1, to) - std::max<double>(s, from);
            span.weights.push_back(static_cast<float>(covered / step));
        }
    }
    return spans;
}
} // namespace

juce::Image areaAverage(const juce::Image& source, int width, int height)
{
    // Checked only in debug builds.
    jassert(width > 0 && height > 0 && width <= source.getWidth() && height <= source.getHeight());
    // Converted so that every pixel can be read as a PixelARGB, whatever the source's format.
    const auto argb = source.convertedToFormat(juce::Image::ARGB);
    const auto columns = spansFor(argb.getWidth(), width);
    const auto rows = spansFor(argb.getHeight(), height);

    // Across first, into a float buffer of width by the source's height.
    const juce::Image::BitmapData in(argb, juce::Image::BitmapData::readOnly);
    // Row-major, four floats per pixel in the order alpha, red, green, blue.
    std::vector<float> across(static_cast<size_t>(width * argb.getHeight() * 4));
    for (int y = 0; y < argb.getHeight(); ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto& span = columns[static_cast<size_t>(x)];
            float sum[4] = {};
            for (size_t i = 0; i < span.weights.size(); ++i)
            {
                // Premultiplied already, as the framework keeps ARGB images.
                const auto* pixel = reinterpret_cast<const juce::PixelARGB*>(
                    in.getPixelPointer(span.first + static_cast<int>(i), y));
                const auto w = span.weights[i];
                sum[0] += w * pixel->getAlpha();
                sum[1] += w * pixel->getRed();
                sum[2] += w * pixel->getGreen();
                sum[3] += w * pixel->getBlue();
            }
            std::copy(sum, sum + 4, across.begin() + (y * width + x) * 4);
        }

    // Not cleared, because the loop below writes every pixel.
    juce::Image result(juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    juce::Image::BitmapData out(result, juce::Image::BitmapData::writeOnly);
    // Rounds to the nearest integer and clamps to 0..255, since float sums of weights near 1 can
    // drift just past 255 or below 0.
    const auto channel = [](float v)
    { return static_cast<juce::uint8>(juce::jlimit(0, 255, juce::roundToInt(v))); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto& span = rows[static_cast<size_t>(y)];
            float sum[4] = {};
            for (size_t i = 0; i < span.weights.size(); ++i)
            {
                // Reads row span.first + i of the horizontal pass at column x.
                const auto* pixel =
                    &across[static_cast<size_t>(((span.first + static_cast<int>(i)) * width + x) * 4)];
                for (int c = 0; c < 4; ++c)
                    sum[c] += span.weights[i] * pixel[c];
            }
            const auto alpha = channel(sum[0]);
            // Rounding must not leave a colour brighter than its coverage.
            auto* target = reinterpret_cast<juce::PixelARGB*>(out.getPixelPointer(x, y));
            // Premultiplied colour must not exceed alpha. For example, an alpha sum of 127.4 and a
            // red sum of 127.6 would round to 127 and 128, so red is held at 127.
            target->setARGB(alpha, std::min(alpha, channel(sum[1])), std::min(alpha, channel(sum[2])),
                            std::min(alpha, channel(sum[3])));
        }
    return result;
}
