#pragma once

#include <juce_graphics/juce_graphics.h>

// The tray icon's pictures, each drawn from the same emblem for a kind of
// status bar: the dark emblem on light bars, the light one on dark bars, a
// two-tone one (dark disc, light ring and mark) where the bar's colour is not
// known, and a single-colour symbolic one that hosts colour to suit their
// bar themselves.
namespace TrayArt
{
enum class Bar
{
    light,
    dark,
    unknown
};

juce::Image forBar(Bar bar);

// The dark emblem as a template: a shape whose colour the system chooses.
juce::Image templateImage();

// The symbolic icon, an SVG document.
juce::MemoryBlock symbolicSvg();

// The freedesktop icon name under which the symbolic icon is offered.
constexpr const char* symbolicIconName = "com.velmora.q5controlpanel-symbolic";
} // namespace TrayArt
