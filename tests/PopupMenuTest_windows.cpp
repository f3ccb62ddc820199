// A menu stays open while the system places its drop shadow, and still
// closes when the window it belongs to is moved. Under Wine a window manager
// places a menu's shadow windows as they appear, a little after the
// framework has; the panel's settings menu then closed as it opened.
// A click on an item counts however soon after the menu appeared: under
// Wine the menu is on screen within its first quarter second, where the
// framework let a quick click on the settings item go unheeded.

#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

namespace
{
// The window owning the menu, in front, as after the click on it.
struct Owner
{
    Owner()
    {
        component.setBounds(200, 200, 300, 150);
        component.addToDesktop(0);
        component.setVisible(true);
        component.toFront(true);
    }
    juce::Component component;
};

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

    Owner owner;
    // A menu of a program in the background closes itself.
    ASSERT_TRUE(testsupport::runUntil([] { return juce::Process::isForegroundProcess(); }, 10000));

    int chosen = -1;
    juce::PopupMenu menu;
    menu.addItem(1, "Start at login");
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&owner.component),
                       [&](int result) { chosen = result; });
    ASSERT_TRUE(testsupport::runUntil([] { return openMenus() > 0 && !shadowWindows().empty(); }, 5000));

    for (auto* shadow : shadowWindows())
        nudge(shadow, 1);
    testsupport::runFor(500);
    EXPECT_EQ(openMenus(), 1) << "the menu closed when the system placed its shadow";
    EXPECT_EQ(chosen, -1);

    nudge(static_cast<HWND>(owner.component.getWindowHandle()), 10);
    EXPECT_TRUE(testsupport::runUntil([&] { return chosen == 0; }, 5000))
        << "the menu stayed open when its window was moved";
    EXPECT_EQ(openMenus(), 0);
}

TEST(PopupMenuOnWindows, AClickMadeAsTheMenuAppearsChoosesTheItem)
{
    Owner owner;
    ASSERT_TRUE(testsupport::runUntil([] { return juce::Process::isForegroundProcess(); }, 10000));

    int chosen = -1;
    juce::PopupMenu menu;
    menu.addItem(1, "Start at login");
    const auto opened = juce::Time::getMillisecondCounter();
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&owner.component),
                       [&](int result) { chosen = result; });
    auto* const shown = juce::ModalComponentManager::getInstance()->getModalComponent(0);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->getPeer(), nullptr);
    auto* const window = static_cast<HWND>(shown->getPeer()->getNativeHandle());

    // The pointer over the item, pressed and let go there, as the system
    // hands a click to the menu's window.
    RECT client{};
    GetClientRect(window, &client);
    POINT item{client.right / 2, client.bottom / 2};
    const auto at = MAKELPARAM(item.x, item.y);
    ClientToScreen(window, &item);
    SetCursorPos(item.x, item.y);
    SendMessageW(window, WM_MOUSEMOVE, 0, at);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(window, WM_LBUTTONUP, 0, at);
    if (juce::Time::getMillisecondCounter() - opened >= 250)
        GTEST_SKIP() << "the machine took a quarter second to click: no quick click to try";

    EXPECT_TRUE(testsupport::runUntil([&] { return chosen != -1; }, 3000))
        << "the click made as the menu appeared was not taken";
    EXPECT_EQ(chosen, 1);
    // A menu left open would outlive the test's window.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE(testsupport::runUntil([] { return openMenus() == 0; }));
}
