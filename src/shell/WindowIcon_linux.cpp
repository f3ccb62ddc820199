// The X11 headers come only with this switch, and only into this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/PngDecoder.h"
#include "shell/WindowIcon.h"
#include "shell/X11Window_linux.h"

#include <BinaryData.h>

#if JUCE_LINUX || JUCE_BSD

namespace
{
// _NET_WM_ICON: for each size its width and height, then its pixels row by
// row as non-premultiplied ARGB, one CARDINAL each. Window managers pick the
// size nearest to what they draw; these four cover menus and bars (16, 32)
// and switchers (48, 64), at a few tens of kilobytes held by the X server.
std::vector<unsigned long> iconProperty()
{
    const std::pair<const char*, int> pictures[] = {
        {BinaryData::img_WindowIcon16_png, BinaryData::img_WindowIcon16_pngSize},
        {BinaryData::img_WindowIcon32_png, BinaryData::img_WindowIcon32_pngSize},
        {BinaryData::img_WindowIcon48_png, BinaryData::img_WindowIcon48_pngSize},
        {BinaryData::img_WindowIcon64_png, BinaryData::img_WindowIcon64_pngSize},
    };
    std::vector<unsigned long> values;

    for (const auto& [data, size] : pictures)
    {
        const auto image = decodePng(data, static_cast<size_t>(size));
        if (!image.isValid())
            continue;

        values.push_back(static_cast<unsigned long>(image.getWidth()));
        values.push_back(static_cast<unsigned long>(image.getHeight()));
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                values.push_back(static_cast<unsigned long>(pixels.getPixelColour(x, y).getARGB()));
    }

    return values;
}
} // namespace

void WindowIcon::apply(juce::Component& window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto windowH = x11WindowOf(window);
    if (display == nullptr || windowH == 0)
        return;

    // Made afresh for each native window, of which there is one most of the
    // time: nothing stays decoded in between.
    const auto values = iconProperty();
    if (values.empty())
        return;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto atom = juce::XWindowSystemUtilities::Atoms::getCreating(display, "_NET_WM_ICON");
    // Format 32 data is handed to Xlib as longs, whatever their width.
    juce::X11Symbols::getInstance()->xChangeProperty(display, windowH, atom, XA_CARDINAL, 32, PropModeReplace,
                                                     reinterpret_cast<const unsigned char*>(values.data()),
                                                     static_cast<int>(values.size()));
}

#endif
