#include "panel/PngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace
{
struct Source
{
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto& source = *static_cast<Source*>(png_get_io_ptr(png));
    if (length > source.size - source.offset)
        png_error(png, "truncated");
    std::memcpy(out, source.data + source.offset, length);
    source.offset += length;
}

// The panel reports nothing; a picture it cannot read is simply null.
void quietError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void quietWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so the two functions that call it hold
// nothing with a destructor.
bool readHeader(png_structp png, png_infop info, Source* source, png_uint_32* width, png_uint_32* height,
                bool* hadAlpha, int* passes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;

    png_set_read_fn(png, source, readFromMemory);
    png_read_info(png, info);
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, width, height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    const auto hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    *hadAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparency;

    // Whatever the file holds, read 8-bit B, G, R, A: a PixelARGB's byte
    // order on a little-endian machine.
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE || hasTransparency || bitDepth < 8)
        png_set_expand(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr(png);
    *passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == static_cast<size_t>(*width) * 4;
}

bool readRows(png_structp png, png_bytep* rows, png_uint_32 height, int passes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, rows[y], nullptr);
    return true;
}

struct ReadStruct
{
    ReadStruct() : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning))
    {
        if (png != nullptr)
            info = png_create_info_struct(png);
    }
    ~ReadStruct() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }

    png_structp png;
    png_infop info = nullptr;
};

} // namespace

juce::Image decodePng(const void* data, size_t size)
{
    ReadStruct read;
    if (read.info == nullptr)
        return {};

    Source source{static_cast<const unsigned char*>(data), size, 0};
    png_uint_32 width = 0, height = 0;
    bool hadAlpha = false;
    int passes = 1;
    // Over 64 million pixels is no artwork of ours, only a header that lies.
    if (!readHeader(read.png, read.info, &source, &width, &height, &hadAlpha, &passes) ||
        static_cast<juce::uint64>(width) * height > (juce::uint64{1} << 26))
        return {};

    juce::Image image(juce::Image::ARGB, static_cast<int>(width), static_cast<int>(height), false);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels.getLinePointer(static_cast<int>(y));
    if (!readRows(read.png, rows.data(), height, passes))
        return {};

    // The framework's own rule, so the pixels match its loader's.
    for (int y = 0; y < pixels.height; ++y)
    {
        auto* row = reinterpret_cast<juce::PixelARGB*>(pixels.getLinePointer(y));
        for (int x = 0; x < pixels.width; ++x)
            row[x].premultiply();
    }
    image.getProperties()->set("originalImageHadAlpha", hadAlpha);
    return image;
}
