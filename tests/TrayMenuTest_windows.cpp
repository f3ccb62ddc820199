// The tray icon on Windows follows the conventions of Windows' tray
// utilities: a left click or a double-click brings the hidden panel back, a
// right click opens the menu, the system's own, at the pointer once the
// button is let go, with "Show" in bold as its default item. "Show" brings
// the panel back, "Exit" asks the application to quit, and the icon opens
// the menu again afterwards. The tray's messages go to the icon's window as
// the system's tray sends them.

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

// The framework's message for the tray's notifications to the icon's window.
constexpr UINT trayMessage = WM_USER + 100;

// Sends the tray's notifications of mouse messages, in order.
void tray(TrayIcon& icon, std::initializer_list<UINT> events)
{
    for (const auto event : events)
        SendMessageW(static_cast<HWND>(icon.getWindowHandle()), trayMessage, 0, event);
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

size_t rightClick(TrayIcon& icon, std::function<void(HWND)> act)
{
    return tracked([&] { tray(icon, {WM_RBUTTONDOWN, WM_RBUTTONUP}); }, std::move(act));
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

// Holds shift down while it lives, as the keyboard would.
struct ShiftHeld
{
    ShiftHeld() { key(0); }
    ~ShiftHeld() { key(KEYEVENTF_KEYUP); }
    static void key(DWORD flags)
    {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = VK_SHIFT;
        input.ki.dwFlags = flags;
        SendInput(1, &input, sizeof(input));
        // The thread's key state follows once the key's message is handled.
        testsupport::runUntil([flags] { return ((GetKeyState(VK_SHIFT) & 0x8000) != 0) == (flags == 0); },
                              1000);
    }
};

TEST(TrayMenuOnWindows, RightClickOpensTheMenuAtThePointerWithShowAsItsDefault)
{
    Rig rig;
    POINT pointer{};
    GetCursorPos(&pointer);
    juce::String defaultItem;
    const auto menus =
        rightClick(rig.icon,
                   [&](HWND window)
                   {
                       const auto menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
                       const auto item = GetMenuDefaultItem(menu, TRUE, 0);
                       wchar_t text[32]{};
                       if (item != static_cast<UINT>(-1))
                           GetMenuStringW(menu, item, text, 32, MF_BYPOSITION);
                       defaultItem = juce::String(text) + " at " + juce::String(static_cast<int>(item));
                       EndMenu();
                   });
    ASSERT_EQ(menus, 1u);
    EXPECT_EQ(defaultItem, "Show at 0");
    const auto& menu = tracking.firstMenu;
    EXPECT_TRUE(std::abs(menu.left - pointer.x) <= 2 || std::abs(menu.right - pointer.x) <= 2)
        << "menu from x " << menu.left << " to " << menu.right << ", pointer at " << pointer.x;
    EXPECT_TRUE(std::abs(menu.top - pointer.y) <= 2 || std::abs(menu.bottom - pointer.y) <= 2)
        << "menu from y " << menu.top << " to " << menu.bottom << ", pointer at " << pointer.y;

    // A release whose press was not on the icon opens nothing.
    EXPECT_EQ(tracked([&] { tray(rig.icon, {WM_RBUTTONUP}); }, dismiss), 0u);

    // A click on the icon while its menu is up opens no second one.
    EXPECT_EQ(rightClick(rig.icon,
                         [&](HWND)
                         {
                             tray(rig.icon, {WM_RBUTTONDOWN, WM_RBUTTONUP});
                             EndMenu();
                         }),
              1u);

    // With shift held, a right click is not the menu's.
    {
        ShiftHeld shift;
        EXPECT_EQ(rightClick(rig.icon, dismiss), 0u);
    }
    EXPECT_EQ(rightClick(rig.icon, dismiss), 1u);
}

TEST(TrayMenuOnWindows, LeftClickOrDoubleClickShowsThePanelWithoutAMenu)
{
    Rig rig;
    struct Case
    {
        const char* what;
        std::initializer_list<UINT> events;
        bool shift;
        bool shows;
    };
    for (const auto& c :
         {Case{"left click", {WM_LBUTTONDOWN, WM_LBUTTONUP}, false, true},
          Case{"double-click", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}, false, true},
          Case{"second click of a double-click alone", {WM_LBUTTONDBLCLK, WM_LBUTTONUP}, false, true},
          Case{"press let go elsewhere", {WM_LBUTTONDOWN}, false, false},
          Case{"left click with shift", {WM_LBUTTONDOWN, WM_LBUTTONUP}, true, false},
          Case{"right double-click", {WM_RBUTTONDBLCLK}, false, false}})
    {
        SCOPED_TRACE(c.what);
        AppVisibility::hideApplication(rig.window);
        ASSERT_FALSE(rig.window.isVisible());
        std::unique_ptr<ShiftHeld> shift;
        if (c.shift)
            shift = std::make_unique<ShiftHeld>();
        EXPECT_EQ(tracked([&] { tray(rig.icon, c.events); }, dismiss), 0u);
        shift.reset();
        // The icon shows the panel from within the tray's message.
        EXPECT_EQ(rig.window.isVisible(), c.shows);
    }
}

TEST(TrayMenuOnWindows, ShowBringsThePanelBackAndExitAsksToQuit)
{
    Rig rig;
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE(round);
        AppVisibility::hideApplication(rig.window);
        ASSERT_FALSE(rig.window.isVisible());
        ASSERT_EQ(rightClick(rig.icon, choose(1)), 1u);
        EXPECT_TRUE(testsupport::runUntil([&] { return rig.window.isVisible(); }))
            << "Show left the panel hidden";
    }

    const int quits = testsupport::quitRequests;
    ASSERT_EQ(rightClick(rig.icon, choose(2)), 1u);
    EXPECT_TRUE(testsupport::runUntil([&] { return testsupport::quitRequests == quits + 1; }))
        << "Exit did not ask to quit";
}
