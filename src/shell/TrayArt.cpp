#include "shell/TrayArt.h"

#include <BinaryData.h>

namespace TrayArt
{
namespace
{
juce::Image decode(const char* data, int size)
{
    // Decoded when asked, not through the framework's image cache, which
    // would keep a timer running for as long as a picture is in use.
    return juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
}
} // namespace

juce::Image forBar(Bar bar)
{
    switch (bar)
    {
    case Bar::light:
        return decode(BinaryData::img_TrayIcon_png, BinaryData::img_TrayIcon_pngSize);
    case Bar::dark:
        return decode(BinaryData::img_TrayIconLight_png, BinaryData::img_TrayIconLight_pngSize);
    case Bar::unknown:
        break;
    }
    return decode(BinaryData::img_TrayIconTwoTone_png, BinaryData::img_TrayIconTwoTone_pngSize);
}

juce::Image templateImage()
{
    return forBar(Bar::light);
}

juce::MemoryBlock symbolicSvg()
{
    return {BinaryData::svg_TrayIconSymbolic_svg,
            static_cast<size_t>(BinaryData::svg_TrayIconSymbolic_svgSize)};
}
} // namespace TrayArt
