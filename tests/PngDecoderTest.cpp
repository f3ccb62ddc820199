/*
 * Checks that decodePng turns PNG bytes into the same ARGB pixels as the framework's own image
 * loader. It does so for every embedded picture and for pictures written on the spot in other
 * layouts, and it checks that cut or foreign data gives a null image. It also checks that
 * PanelArtwork hands out each picture and the display typeface from a cache once made.
 * differingPixels is the measure throughout, and pngOf makes the test's own PNG bytes with the
 * framework's writer.
 */
#include "panel/PanelArtwork.h"
#include "panel/PngDecoder.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

namespace
{
// Number of pixels whose premultiplied ARGB differ; -1 when the sizes differ.
int differingPixels(const juce::Image& a, const juce::Image& b)
{
    // A size mismatch returns -1 rather than 0, so an expectation of 0 differing pixels also fails
    // when the sizes differ.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return -1;
    const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb(b, juce::Image::BitmapData::readOnly);
    int differing = 0;
    // Compares colour by colour through BitmapData, so images in different pixel formats still
    // match when their ARGB values agree.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pa.getPixelColour(x, y).getARGB() != pb.getPixelColour(x, y).getARGB())
                ++differing;
    return differing;
}

juce::MemoryBlock pngOf(const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return out.getMemoryBlock();
}
} // namespace

TEST(PngDecoder, everyEmbeddedPictureMatchesTheFrameworksLoader)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String name = BinaryData::namedResourceList[i];
        if (!name.endsWith("_png"))
            continue;
        SCOPED_TRACE(name.toStdString());
        int size = 0;
        const auto* data = BinaryData::getNamedResource(name.toRawUTF8(), size);
        const auto expected = juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
        const auto decoded = decodePng(data, static_cast<size_t>(size));
        ASSERT_TRUE(expected.isValid());
        ASSERT_TRUE(decoded.isValid());
        // The test requires ARGB from the decoder whatever the source layout, since pixels are
        // compared as premultiplied ARGB.
        EXPECT_EQ(decoded.getFormat(), juce::Image::ARGB);
        EXPECT_EQ(differingPixels(decoded, expected), 0);
    }
}

TEST(PngDecoder, otherLayoutsAndBrokenDataAreHandledSafely)
{
    // Partly transparent pixels, where premultiplying rounds.
    juce::Image rgba(juce::Image::ARGB, 37, 11, true);
    // Alpha runs through (x * 13 + y * 5) % 256, so the 37 by 11 picture holds many partial
    // alphas; at x = 1, y = 2 it is 23.
    for (int y = 0; y < rgba.getHeight(); ++y)
        for (int x = 0; x < rgba.getWidth(); ++x)
            rgba.setPixelAt(x, y,
                            juce::Colour::fromRGBA(static_cast<juce::uint8>(x * 7),
                                                   static_cast<juce::uint8>(y * 23), 200,
                                                   static_cast<juce::uint8>((x * 13 + y * 5) % 256)));
    juce::Image rgb(juce::Image::RGB, 9, 5, true);
    rgb.clear(rgb.getBounds(), juce::Colours::teal);

    for (const auto& image : {rgba, rgb})
    {
        const auto png = pngOf(image);
        const auto decoded = decodePng(png.getData(), png.getSize());
        ASSERT_TRUE(decoded.isValid());
        EXPECT_EQ(differingPixels(decoded, juce::ImageFileFormat::loadFrom(png.getData(), png.getSize())), 0);
    }

    // Cut inside the signature, the header and the pixel rows; and no PNG at all.
    // The framework's own loader can crash on these, so they are not compared.
    const auto png = pngOf(rgba);
    // Length 0 is empty, 5 ends inside the 8-byte signature, 30 inside the header chunk that
    // closes at byte 33, half cuts the pixel data, and size minus 13 drops the 12-byte end chunk
    // and one byte before it.
    for (const size_t length : {size_t{0}, size_t{5}, size_t{30}, png.getSize() / 2, png.getSize() - 13})
    {
        SCOPED_TRACE(length);
        EXPECT_TRUE(decodePng(png.getData(), length).isNull());
    }
    // sizeof counts the terminating zero too, and the text is longer than a PNG header, so
    // rejection has to come from the content, not from too few bytes.
    const char text[] = "not a picture at all, but long enough to have a header";
    EXPECT_TRUE(decodePng(text, sizeof(text)).isNull());
}

TEST(PanelArtwork, PreloadedPicturesAndTypefaceAreTheFrameworksAndMadeOnce)
{
    PanelArtwork::preload();
    PanelArtwork::preload(); // a second call starts nothing new

    for (const auto& [data, size] :
         {std::pair{BinaryData::img_Background_png, BinaryData::img_Background_pngSize},
          {BinaryData::img_KnobRing_png, BinaryData::img_KnobRing_pngSize},
          {BinaryData::btn_Close_png, BinaryData::btn_Close_pngSize}})
    {
        const auto first = PanelArtwork::image(data, size);
        ASSERT_TRUE(first.isValid());
        EXPECT_EQ(differingPixels(first, juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size))),
                  0);
        // The second request is served from the cache: the very same pixels.
        EXPECT_EQ(PanelArtwork::image(data, size).getPixelData(), first.getPixelData());
    }

    // The typeface is checked like the pictures: the same pointer on both requests, and a non-zero
    // width at 60 points shows it has glyphs for the string.
    const auto typeface = PanelArtwork::displayTypeface();
    ASSERT_NE(typeface, nullptr);
    EXPECT_EQ(PanelArtwork::displayTypeface(), typeface);
    EXPECT_GT(juce::Font(typeface).withHeight(60.0f).getStringWidthFloat("12.3"), 0.0f);
}
