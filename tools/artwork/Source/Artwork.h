#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
/** One of the PNG resources: its file name, its pixel size and how to draw it. */
struct PngAsset
{
    juce::String fileName;
    int width = 0, height = 0;
    std::function<juce::Image(const juce::Typeface::Ptr& letteringFace)> draw;
};

/** Every PNG the panel embeds, in the order the preview shows them. */
std::vector<PngAsset> getPngAssets();

/** How the emblem is inked. dark: near-black with the ring and mark cut out,
    for light bars (and the template picture). light: the same in light grey,
    for dark bars. twoTone: near-black with the ring and mark in light grey,
    legible on any bar, for hosts that cannot say which they are.
*/
enum class Emblem
{
    dark,
    light,
    twoTone
};

/** The round emblem at the given pixel size: dark at 32 it is the tray icon. */
juce::Image drawEmblem(const juce::Typeface::Ptr& letteringFace, int size, Emblem ink = Emblem::dark);

/** The emblem as a symbolic icon (SVG text), for tray hosts that colour it to
    suit their bar.
*/
juce::String drawSymbolicEmblem(const juce::Typeface::Ptr& letteringFace);

/** The symbolic icon's file in img_Source/. */
inline const char* symbolicIconFileName()
{
    return "svg_TrayIconSymbolic.svg";
}

/** The program's own icon at the given pixel size, drawn at that size: a
    light rim around a dark disc, the emblem's ring in orange-red and its mark
    in white on the disc. The rim reads on dark grounds, the disc on light
    ones.
*/
juce::Image drawAppIcon(const juce::Typeface::Ptr& letteringFace, int size);

/** The program's icon as an SVG document, the same layers as drawAppIcon. */
juce::String drawScalableAppIcon(const juce::Typeface::Ptr& letteringFace);

/** The hicolor theme sizes the program's icon comes in, as <N>x<N>.png. */
const std::vector<int>& getIconSizes();

/** The sizes in the Windows icon file, made from the PNGs of those sizes. */
const std::vector<int>& getWindowsIconSizes();

/** The scalable icon's and the Windows icon's files in the icon folder. */
inline const char* scalableIconFileName()
{
    return "scalable.svg";
}
inline const char* windowsIconFileName()
{
    return "q5-control-panel.ico";
}

/** Loads a font file into a typeface; returns nullptr if it cannot be read. */
juce::Typeface::Ptr loadTypeface(const juce::File& fontFile);

/** Writes an ARGB image as an 8-bit RGBA, non-interlaced PNG. */
bool writePng(const juce::Image& image, const juce::File& file);

/** A stadium (pill) shape inset by the given amount from the bounds. */
juce::Path makeStadium(juce::Rectangle<float> bounds, float inset = 0.0f);
} // namespace artwork
