// The X11 headers come only with this switch, and only into this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "shell/WindowManager.h"
#include "shell/X11Window_linux.h"

#if JUCE_LINUX || JUCE_BSD

// Without a display or a native window there is nothing to ask, so minimising is taken to work, as
// on Windows.
bool WindowManager::canMinimise(const juce::Component& window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto windowH = x11WindowOf(window);
    if (display == nullptr || windowH == 0)
        return true;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto allowed = juce::XWindowSystemUtilities::Atoms::getIfExists(display, "_NET_WM_ALLOWED_ACTIONS");
    const auto minimise =
        juce::XWindowSystemUtilities::Atoms::getIfExists(display, "_NET_WM_ACTION_MINIMIZE");
    // getIfExists gives None when no client has ever created the atom, so no window manager can
    // have listed allowed actions and the answer is no.
    if (allowed == None || minimise == None)
        return false;

    // The window manager lists there what the user may do with the window.
    const juce::XWindowSystemUtilities::GetXProperty actions(display, windowH, allowed, 0, 64, false,
                                                             XA_ATOM);
    // A missing property, or one not made of 32-bit items, counts as no. Only the first 64 atoms
    // listed are read, and the property is left in place.
    if (!actions.success || actions.actualFormat != 32)
        return false;

    // Xlib returns format 32 items as longs, the width of Atom, so the buffer can be scanned as
    // Atoms as it stands.
    const auto* atoms = reinterpret_cast<const Atom*>(actions.data);
    return std::find(atoms, atoms + actions.numItems, minimise) != atoms + actions.numItems;
}

bool WindowManager::mapRequestWasAnswered(const juce::Component& window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto windowH = x11WindowOf(window);
    if (display == nullptr || windowH == 0)
        return true;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = juce::X11Symbols::getInstance();
    XWindowAttributes attributes{};
    // A failed attribute query, or a window that is mapped or viewable, counts as answered. Only
    // an unmapped window goes on to the WM_STATE check.
    if (x11->xGetWindowAttributes(display, windowH, &attributes) == 0 || attributes.map_state != IsUnmapped)
        return true;

    // Unmapped: fine if a window manager has taken the window (and keeps it
    // minimised, say), which it marks with WM_STATE.
    const auto& atoms = juce::XWindowSystem::getInstance()->getAtoms();
    // The property is read with its own atom as its type, up to two items. Any item present means
    // a window manager has taken the window.
    const juce::XWindowSystemUtilities::GetXProperty state(display, windowH, atoms.state, 0, 2, false,
                                                           atoms.state);
    return state.success && state.numItems > 0;
}

void WindowManager::moveTo(juce::Component& window, juce::Point<int> position)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto windowH = x11WindowOf(window);
    if (display == nullptr || windowH == 0)
        return;

    // The framework keeps bounds in logical units while X wants physical pixels, so the whole
    // rectangle is converted with its current size. For example, on one display at the origin with
    // scale 2, position (100, 50) and size 400x300 become (200, 100) and 800x600, and the window
    // keeps its size.
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical(
        window.getBounds().withPosition(position));
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    // This goes straight to the server and skips the framework's bookkeeping of bounds, so the
    // request is sent even when the framework thinks nothing changed.
    juce::X11Symbols::getInstance()->xMoveResizeWindow(display, windowH, physical.getX(), physical.getY(),
                                                       static_cast<unsigned int>(physical.getWidth()),
                                                       static_cast<unsigned int>(physical.getHeight()));
}

#endif
