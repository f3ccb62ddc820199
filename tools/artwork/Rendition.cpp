// Makes a rendition of an embedded picture: the picture as the panel places
// it in a component of the given size (scaled to fit, centred, as
// juce::ImageComponent does), drawn for one desktop scale on a canvas of the
// component's size times that scale. The panel then draws the rendition pixel
// for pixel instead of shrinking the full-size original at every paint.
//
// The shrinking uses a Lanczos filter (three lobes, widened by the reduction
// so every source pixel counts) on premultiplied colours, so edges keep
// their alpha and nothing aliases.
//
// With a source file and a name it also writes the rendition's PNG bytes as
// a C++ array `Renditions::<name>` with its size `<name>Size`, to be linked
// into the program.
//   q5_rendition <original.png> <rendition.png> <width> <height> <scale> [<file.cpp> <name>]

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double lobes = 3.0;

double lanczos(double x)
{
    x = std::abs(x);
    if (x < 1e-9)
        return 1.0;
    if (x >= lobes)
        return 0.0;
    return lobes * std::sin(pi * x) * std::sin(pi * x / lobes) / (pi * pi * x * x);
}

struct Weights
{
    int first = 0;
    std::vector<double> values;
};

// For each target pixel along one axis: the source pixels it takes and how
// much of each. The picture covers [offset, offset + length) of the target;
// outside it the weights fall on nothing, which leaves the edge transparent.
std::vector<Weights> weightsFor(int sourceSize, int targetSize, double offset, double length)
{
    const double scale = length / sourceSize; // target pixels per source pixel
    const double support = scale < 1.0 ? lobes / scale : lobes;
    const double stretch = scale < 1.0 ? scale : 1.0;

    std::vector<Weights> all(static_cast<size_t>(targetSize));
    for (int t = 0; t < targetSize; ++t)
    {
        // Centre of the target pixel, in source pixel coordinates.
        const double centre = (t + 0.5 - offset) / scale - 0.5;
        const int first = static_cast<int>(std::floor(centre - support)) + 1;
        const int last = static_cast<int>(std::ceil(centre + support)) - 1;

        auto& w = all[static_cast<size_t>(t)];
        double total = 0.0;
        for (int s = first; s <= last; ++s)
            total += lanczos((s - centre) * stretch);

        w.first = std::max(first, 0);
        for (int s = w.first; s <= std::min(last, sourceSize - 1); ++s)
            w.values.push_back(total != 0.0 ? lanczos((s - centre) * stretch) / total : 0.0);
    }
    return all;
}

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "q5_rendition: %s\n", message.c_str());
    std::exit(1);
}

void writeSource(const char* pngPath, const char* sourcePath, const std::string& name)
{
    std::FILE* in = std::fopen(pngPath, "rb");
    if (in == nullptr)
        fail(std::string(pngPath) + ": cannot read it back");
    std::vector<unsigned char> bytes;
    for (int c; (c = std::fgetc(in)) != EOF;)
        bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(in);

    std::FILE* out = std::fopen(sourcePath, "w");
    if (out == nullptr)
        fail(std::string(sourcePath) + ": cannot write it");
    std::fprintf(out, "// Made by q5_rendition from the embedded original; not to be edited.\n");
    std::fprintf(out, "namespace Renditions\n{\nextern const unsigned char %s[];\nextern const int %sSize;\n",
                 name.c_str(), name.c_str());
    std::fprintf(out, "const unsigned char %s[] = {", name.c_str());
    for (size_t i = 0; i < bytes.size(); ++i)
        std::fprintf(out, "%s%u,", i % 24 == 0 ? "\n" : "", bytes[i]);
    std::fprintf(out, "\n};\nconst int %sSize = %zu;\n}\n", name.c_str(), bytes.size());
    if (std::fclose(out) != 0)
        fail(std::string(sourcePath) + ": cannot write it");
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 8)
        fail("usage: q5_rendition <original.png> <rendition.png> <width> <height> <scale> [<file.cpp> "
             "<name>]");

    const double scale = std::atof(argv[5]);
    const int width = static_cast<int>(std::lround(std::atof(argv[3]) * scale));
    const int height = static_cast<int>(std::lround(std::atof(argv[4]) * scale));
    if (width <= 0 || height <= 0)
        fail("the size must be positive");

    png_image in{};
    in.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&in, argv[1]))
        fail(std::string(argv[1]) + ": " + in.message);
    in.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> source(PNG_IMAGE_SIZE(in));
    if (!png_image_finish_read(&in, nullptr, source.data(), 0, nullptr))
        fail(std::string(argv[1]) + ": " + in.message);
    const int sw = static_cast<int>(in.width);
    const int sh = static_cast<int>(in.height);

    // Placed as RectanglePlacement::centred places it: the largest size that
    // fits, in the middle.
    const double fit = std::min(static_cast<double>(width) / sw, static_cast<double>(height) / sh);
    const double placedW = sw * fit, placedH = sh * fit;
    const auto columns = weightsFor(sw, width, (width - placedW) / 2.0, placedW);
    const auto rows = weightsFor(sh, height, (height - placedH) / 2.0, placedH);

    // Premultiplied, in floating point.
    std::vector<double> premultiplied(static_cast<size_t>(sw) * sh * 4);
    for (size_t i = 0; i < premultiplied.size(); i += 4)
    {
        const double alpha = source[i + 3] / 255.0;
        for (size_t c = 0; c < 3; ++c)
            premultiplied[i + c] = source[i + c] * alpha;
        premultiplied[i + 3] = source[i + 3];
    }

    // Across first, then down.
    std::vector<double> across(static_cast<size_t>(width) * sh * 4, 0.0);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto& w = columns[static_cast<size_t>(x)];
            double* out = &across[(static_cast<size_t>(y) * width + x) * 4];
            for (size_t k = 0; k < w.values.size(); ++k)
            {
                const double* p = &premultiplied[(static_cast<size_t>(y) * sw + w.first + k) * 4];
                for (int c = 0; c < 4; ++c)
                    out[c] += p[c] * w.values[k];
            }
        }

    std::vector<png_byte> target(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto& w = rows[static_cast<size_t>(y)];
            double sum[4] = {};
            for (size_t k = 0; k < w.values.size(); ++k)
            {
                const double* p = &across[((w.first + k) * static_cast<size_t>(width) + x) * 4];
                for (int c = 0; c < 4; ++c)
                    sum[c] += p[c] * w.values[k];
            }

            png_byte* out = &target[(static_cast<size_t>(y) * width + x) * 4];
            const double alpha = std::clamp(sum[3], 0.0, 255.0);
            out[3] = static_cast<png_byte>(std::lround(alpha));
            for (int c = 0; c < 3; ++c)
                out[c] = out[3] == 0 ? 0
                                     : static_cast<png_byte>(
                                           std::lround(std::clamp(sum[c] / (alpha / 255.0), 0.0, 255.0)));
        }

    png_image outImage{};
    outImage.version = PNG_IMAGE_VERSION;
    outImage.width = static_cast<png_uint_32>(width);
    outImage.height = static_cast<png_uint_32>(height);
    outImage.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&outImage, argv[2], 0, target.data(), 0, nullptr))
        fail(std::string(argv[2]) + ": " + outImage.message);

    if (argc == 8)
        writeSource(argv[2], argv[6], argv[7]);
    return 0;
}
