// The X11 headers come only with this switch, and only into this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "shell/TrayHost_linux.h"
#include "shell/X11Window_linux.h"

#if JUCE_LINUX || JUCE_BSD

namespace
{

// The owner of the system-tray selection, as the icon finds it when it docks.
::Window trayManager(::Display* display)
{
    auto* x11 = juce::X11Symbols::getInstance();
    const auto screen = x11->xScreenNumberOfScreen(x11->xDefaultScreenOfDisplay(display));
    const auto selectionName = "_NET_SYSTEM_TRAY_S" + juce::String(screen);

    // A tray host has created the atom to own it; asking must not create it.
    const auto selection =
        juce::XWindowSystemUtilities::Atoms::getIfExists(display, selectionName.toRawUTF8());
    return selection != None ? x11->xGetSelectionOwner(display, selection) : None;
}

// The window that holds this one: the root for a top-level window, 0 when
// the server cannot tell. The caller holds the display's lock.
::Window parentOf(::Display* display, ::Window window)
{
    auto* x11 = juce::X11Symbols::getInstance();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (x11->xQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        x11->xFree(children);
    return parent;
}
} // namespace

bool TrayIcon::desktopHasTray()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    return trayManager(display) != None;
}

TrayArt::Bar TrayIcon::barOfTray()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return TrayArt::Bar::unknown;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto manager = trayManager(display);
    const auto property =
        juce::XWindowSystemUtilities::Atoms::getIfExists(display, "_NET_SYSTEM_TRAY_COLORS");
    if (manager == None || property == None)
        return TrayArt::Bar::unknown;

    // Twelve cardinals, 16 bits each: the foreground's red, green and blue,
    // then the error, warning and success colours. A host's icons are drawn
    // in its foreground colour, light on a dark bar.
    const juce::XWindowSystemUtilities::GetXProperty colours(display, manager, property, 0, 12, false,
                                                             XA_CARDINAL);
    if (!colours.success || colours.actualFormat != 32 || colours.numItems < 3)
        return TrayArt::Bar::unknown;
    const auto* rgb = reinterpret_cast<const unsigned long*>(colours.data);
    const auto foreground = juce::Colour::fromFloatRGBA(static_cast<float>(rgb[0] & 0xffff) / 65535.0f,
                                                        static_cast<float>(rgb[1] & 0xffff) / 65535.0f,
                                                        static_cast<float>(rgb[2] & 0xffff) / 65535.0f, 1.0f);
    return foreground.getPerceivedBrightness() > 0.5f ? TrayArt::Bar::dark : TrayArt::Bar::light;
}

bool TrayIcon::X11Host::takesTransparentIcons()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto manager = trayManager(display);
    const auto property =
        juce::XWindowSystemUtilities::Atoms::getIfExists(display, "_NET_SYSTEM_TRAY_VISUAL");
    if (manager == None || property == None)
        return false;

    // The host names the visual icons are to use; without one they use the
    // default visual, which has no alpha channel.
    const juce::XWindowSystemUtilities::GetXProperty visual(display, manager, property, 0, 1, false,
                                                            XA_VISUALID);
    if (!visual.success || visual.actualFormat != 32 || visual.numItems != 1)
        return false;

    XVisualInfo wanted{};
    wanted.visualid = static_cast<VisualID>(*reinterpret_cast<const unsigned long*>(visual.data));
    int count = 0;
    auto* x11 = juce::X11Symbols::getInstance();
    auto* found = x11->xGetVisualInfo(display, VisualIDMask, &wanted, &count);
    const bool withAlpha = found != nullptr && count > 0 && found[0].depth == 32;
    if (found != nullptr)
        x11->xFree(found);
    return withAlpha;
}

void TrayIcon::X11Host::keepSizeHint()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = x11WindowOf(icon);
    if (display == nullptr || window == 0)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;

    // Stored as flags, x, y, width, height, minimum width, minimum height, ...
    const juce::XWindowSystemUtilities::GetXProperty stored(display, window, XA_WM_NORMAL_HINTS, 0, 18, false,
                                                            XA_WM_SIZE_HINTS);
    if (stored.success && stored.actualFormat == 32 && stored.numItems >= 7)
    {
        const auto* fields = reinterpret_cast<const long*>(stored.data);
        if ((fields[0] & PMinSize) != 0 && fields[5] == iconSize && fields[6] == iconSize)
            return;
    }

    auto* x11 = juce::X11Symbols::getInstance();
    if (auto* hints = x11->xAllocSizeHints())
    {
        hints->flags = PMinSize | PBaseSize;
        hints->min_width = hints->base_width = iconSize;
        hints->min_height = hints->base_height = iconSize;
        x11->xSetWMNormalHints(display, window, hints);
        x11->xFree(hints);
    }
}

void TrayIcon::X11Host::watchForEmbedding()
{
    ticksLeft = 50;
    see(Sight::pending);
    startTimer(100);
}

void TrayIcon::X11Host::see(Sight now)
{
    if (now == current)
        return;
    current = now;
    if (onSightChanged)
        onSightChanged();
}

void TrayIcon::X11Host::timerCallback()
{
    if (isDocked())
        see(Sight::seen);

    if (askHostForSize() || --ticksLeft <= 0)
    {
        stopTimer();
        // A host that has not taken the icon by now will not show it: one
        // that only passes icons on to a tray that is gone keeps them to
        // itself.
        if (sight() == Sight::pending)
            see(Sight::unseen);
    }
}

bool TrayIcon::X11Host::isDocked() const
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = x11WindowOf(icon);
    if (display == nullptr || window == 0)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = juce::X11Symbols::getInstance();
    const auto parent = parentOf(display, window);
    return parent != 0 && parent != x11->xRootWindow(display, x11->xDefaultScreen(display));
}

bool TrayIcon::X11Host::askHostForSize()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = x11WindowOf(icon);
    if (display == nullptr || window == 0)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = juce::X11Symbols::getInstance();

    const auto host = parentOf(display, window);
    if (host == 0 || host == x11->xRootWindow(display, x11->xDefaultScreen(display)))
        return false;

    ::Window hostRoot = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (x11->xGetGeometry(display, host, &hostRoot, &x, &y, &width, &height, &border, &depth) != 0 &&
        width >= iconSize && height >= iconSize)
        return true;

    // The host is to map an embedded icon whose XEmbed info says "mapped",
    // and to measure it then. When the framework's own mapping came before
    // the embedding, a GTK host takes the icon for unmapped and one pixel
    // wide; saying "mapped" again makes it map and measure the icon.
    keepSizeHint();
    const long info[] = {0, 1}; // protocol version 0, XEMBED_MAPPED
    const auto xembedInfo = juce::XWindowSystemUtilities::Atoms::getCreating(display, "_XEMBED_INFO");
    x11->xChangeProperty(display, window, xembedInfo, xembedInfo, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*>(info), 2);
    return false;
}

#endif
