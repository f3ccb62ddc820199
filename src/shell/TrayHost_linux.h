#pragma once

#include "shell/TrayIcon.h"

#if JUCE_LINUX || JUCE_BSD

// What JUCE's X11 tray icon leaves to us. Tray hosts embed the icon's window
// (XEmbed); the framework makes that window and maps it itself, which hosts
// and window managers take in ways the icon has to make up for.
class TrayIcon::X11Host : private juce::Timer
{
public:
    explicit X11Host(TrayIcon& iconToLookAfter) : icon(iconToLookAfter) {}
    ~X11Host() override = default;

    static constexpr int iconSize = 22;

    // Whether the host embeds icons with an alpha channel. One that does not
    // refuses the 32-bit window the framework makes for a non-opaque
    // component, so the icon is then made opaque.
    static bool takesTransparentIcons();

    // GTK hosts size an icon by its minimum-size hint, which the framework
    // leaves out whenever it places the window (at the first paint, for
    // one); without it the icon shrinks to one pixel. Every placing of the
    // window comes before a paint, so the icon calls this when it paints.
    void keepSizeHint();

    // For a few seconds after the picture is set, waits for the host's
    // embedding, which comes whenever the host gets round to it, and has the
    // host map and measure the icon once it holds it.
    void watchForEmbedding();

    // Whether the host shows the icon: not yet known until it embeds the
    // icon; seen once it holds it; unseen when it has not taken it within
    // the few seconds of the watch, as a host that only passes icons on to
    // another tray (a StatusNotifierItem proxy) does while that tray is gone.
    enum class Sight
    {
        pending,
        seen,
        unseen
    };
    Sight sight() const { return current; }
    std::function<void()> onSightChanged;

private:
    void timerCallback() override;
    // True once the host holds the icon at its full size.
    bool askHostForSize();
    bool isDocked() const;
    void see(Sight now);

    TrayIcon& icon;
    int ticksLeft = 0;
    Sight current = Sight::pending;
};

#endif
