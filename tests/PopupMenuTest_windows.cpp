// A menu stays open while the system places its drop shadow, and still
// closes when the window it belongs to is moved. Under Wine a window manager
// places a menu's shadow windows as they appear, a little after the
// framework has; the panel's settings menu then closed as it opened.

#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

namespace
{
int openMenus()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

// The shadow's windows: temporary ones that let clicks through.
std::vector<HWND> shadowWindows()
{
    std::vector<HWND> shadows;
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto* peer = juce::ComponentPeer::getPeer(i);
        const auto flags = peer->getStyleFlags();
        if ((flags & juce::ComponentPeer::windowIsTemporary) != 0 &&
            (flags & juce::ComponentPeer::windowIgnoresMouseClicks) != 0)
            shadows.push_back(static_cast<HWND>(peer->getNativeHandle()));
    }
    return shadows;
}

// Moves a window as the system does, not through the framework.
void nudge(HWND window, int dx)
{
    RECT bounds{};
    GetWindowRect(window, &bounds);
    SetWindowPos(window, nullptr, bounds.left + dx, bounds.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
} // namespace

TEST(PopupMenuOnWindows, StaysOpenWhileTheSystemPlacesItsShadowAndClosesWhenItsWindowMoves)
{
    // The pointer away from the menu, as after the click that opened it.
    SetCursorPos(1200, 780);

    juce::Component owner;
    owner.setBounds(200, 200, 300, 150);
    owner.addToDesktop(0);
    owner.setVisible(true);
    owner.toFront(true);
    // A menu of a program in the background closes itself.
    ASSERT_TRUE(testsupport::runUntil([] { return juce::Process::isForegroundProcess(); }, 10000));

    int chosen = -1;
    juce::PopupMenu menu;
    menu.addItem(1, "Start at login");
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&owner),
                       [&](int result) { chosen = result; });
    ASSERT_TRUE(testsupport::runUntil([] { return openMenus() > 0 && !shadowWindows().empty(); }, 5000));

    for (auto* shadow : shadowWindows())
        nudge(shadow, 1);
    testsupport::runFor(500);
    EXPECT_EQ(openMenus(), 1) << "the menu closed when the system placed its shadow";
    EXPECT_EQ(chosen, -1);

    nudge(static_cast<HWND>(owner.getWindowHandle()), 10);
    EXPECT_TRUE(testsupport::runUntil([&] { return chosen == 0; }, 5000))
        << "the menu stayed open when its window was moved";
    EXPECT_EQ(openMenus(), 0);
}
