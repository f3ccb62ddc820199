// The tray icon's menu on Windows is the system's own, shown at the pointer
// from the icon's window once the click's button is let go: "Show" brings
// back the hidden panel, "Exit" asks the application to quit, and the icon
// opens it again afterwards. A click counts even with another button
// seemingly held, as Wine reports one whose release it dropped while a menu
// closed.

#include "TestSupport.h"

#include "shell/AppVisibility.h"
#include "shell/TrayIcon.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <utility>
#include <vector>

namespace
{
// The system's menus on screen, this thread's.
std::vector<HWND> shownMenus()
{
    std::vector<HWND> menus;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM list) -> BOOL
        {
            wchar_t name[16]{};
            if (IsWindowVisible(window) && GetClassNameW(window, name, 16) > 0 &&
                std::wcscmp(name, L"#32768") == 0)
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&menus));
    return menus;
}

// The menu's loop dispatches the system's timer messages: the test acts
// from there once a menu is up, and ends a menu left open too long.
struct Tracking
{
    std::function<void(HWND)> act;
    size_t mostMenus = 0;
    RECT firstMenu{};
    DWORD deadline = 0;
};
Tracking tracking;

void CALLBACK whileTracking(HWND, UINT, UINT_PTR, DWORD now)
{
    const auto menus = shownMenus();
    if (menus.empty())
        return;
    if (tracking.mostMenus == 0)
        GetWindowRect(menus.front(), &tracking.firstMenu);
    tracking.mostMenus = std::max(tracking.mostMenus, menus.size());
    if (auto act = std::exchange(tracking.act, nullptr))
        act(menus.front());
    else if (now > tracking.deadline)
        EndMenu();
}

// What the tray reports of a click on the icon, with these buttons and keys.
juce::MouseEvent trayEvent(TrayIcon& icon, int flags)
{
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            {},
            juce::ModifierKeys(flags),
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &icon,
            &icon,
            now,
            {},
            now,
            1,
            false};
}

void pressAndRelease(TrayIcon& icon, int flags)
{
    icon.mouseDown(trayEvent(icon, flags));
    icon.mouseUp(trayEvent(icon, 0));
}

// Runs what the tray does; act runs once a menu is up. The most menus seen
// at once.
size_t tracked(const std::function<void()>& tray, std::function<void(HWND)> act)
{
    tracking = {};
    tracking.act = std::move(act);
    tracking.deadline = GetTickCount() + 3000;
    const auto timer = SetTimer(nullptr, 0, 20, whileTracking);
    tray();
    KillTimer(nullptr, timer);
    return tracking.mostMenus;
}

size_t click(TrayIcon& icon, int flags, std::function<void(HWND)> act)
{
    return tracked([&] { pressAndRelease(icon, flags); }, std::move(act));
}

void dismiss(HWND)
{
    EndMenu();
}

// Picks an item from the keyboard, counting from 1.
std::function<void(HWND)> choose(int item)
{
    return [item](HWND menu)
    {
        for (int i = 0; i < item; ++i)
            PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    };
}

struct Rig
{
    Rig()
    {
        window.setContentNonOwned(&panel, false);
        window.setBounds(200, 200, 300, 150);
        window.setVisible(true);
        juce::Image art(juce::Image::ARGB, 16, 16, true);
        juce::Graphics(art).fillAll(juce::Colours::orange);
        icon.setIconImage(art, art);
        testsupport::runFor(100);
    }

    juce::DocumentWindow window{"Panel", juce::Colours::black, 0};
    juce::Component panel;
    TrayIcon icon{panel};
};
} // namespace

TEST(TrayMenuOnWindows, OpensAtThePointerOnALeftOrRightClickWhicheverOtherButtonSeemsHeld)
{
    Rig rig;
    using juce::ModifierKeys;
    struct Case
    {
        const char* what;
        int flags;
        size_t menus;
    };
    for (const auto& c :
         {Case{"left", ModifierKeys::leftButtonModifier, 1},
          Case{"right", ModifierKeys::rightButtonModifier, 1},
          Case{"right, left seeming held",
               ModifierKeys::rightButtonModifier | ModifierKeys::leftButtonModifier, 1},
          Case{"left, middle seeming held",
               ModifierKeys::leftButtonModifier | ModifierKeys::middleButtonModifier, 1},
          Case{"left with shift", ModifierKeys::leftButtonModifier | ModifierKeys::shiftModifier, 0}})
    {
        SCOPED_TRACE(c.what);
        POINT pointer{};
        GetCursorPos(&pointer);
        const auto menus = click(rig.icon, c.flags, dismiss);
        EXPECT_EQ(menus, c.menus);
        if (menus == 1)
        {
            const auto& menu = tracking.firstMenu;
            EXPECT_TRUE(std::abs(menu.left - pointer.x) <= 2 || std::abs(menu.right - pointer.x) <= 2)
                << "menu from x " << menu.left << " to " << menu.right << ", pointer at " << pointer.x;
            EXPECT_TRUE(std::abs(menu.top - pointer.y) <= 2 || std::abs(menu.bottom - pointer.y) <= 2)
                << "menu from y " << menu.top << " to " << menu.bottom << ", pointer at " << pointer.y;
        }
    }

    // A release whose press was not on the icon opens nothing.
    EXPECT_EQ(tracked([&] { rig.icon.mouseUp(trayEvent(rig.icon, 0)); }, dismiss), 0u);

    // A click on the icon while its menu is up opens no second one.
    EXPECT_EQ(click(rig.icon, ModifierKeys::leftButtonModifier,
                    [&](HWND)
                    {
                        pressAndRelease(rig.icon, ModifierKeys::leftButtonModifier);
                        EndMenu();
                    }),
              1u);
}

TEST(TrayMenuOnWindows, ShowBringsThePanelBackAndExitAsksToQuit)
{
    Rig rig;
    const auto left = juce::ModifierKeys::leftButtonModifier;
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE(round);
        AppVisibility::hideApplication(rig.window);
        ASSERT_FALSE(rig.window.isVisible());
        ASSERT_EQ(click(rig.icon, left, choose(1)), 1u);
        EXPECT_TRUE(testsupport::runUntil([&] { return rig.window.isVisible(); }))
            << "Show left the panel hidden";
    }

    const int quits = testsupport::quitRequests;
    ASSERT_EQ(click(rig.icon, left, choose(2)), 1u);
    EXPECT_TRUE(testsupport::runUntil([&] { return testsupport::quitRequests == quits + 1; }))
        << "Exit did not ask to quit";
}
