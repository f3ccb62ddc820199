#include "shell/TrayIcon.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <map>
#include <utility>
#include <vector>

// Clicks on the icon as Windows' tray utilities take them: a left click or a
// double-click shows the panel, a right click opens the menu, whose default
// item, in bold, is "Show". Each acts as its button is let go, as the
// system's own tray icons do: while the button is held, the window it was
// pressed on keeps the pointer, and under Wine a menu that opens then cannot
// take the pointer for itself and misses the click elsewhere that should
// close it.
//
// The menu is the system's own, owned by the icon's window. The framework's
// menu closes itself when the tray's window takes the foreground a moment
// after the click, as it does under Wine.

namespace
{
// The framework's message for the tray's notifications to the icon's window.
constexpr UINT trayMessage = WM_USER + 100;

// Per icon window: the procedure it had before ours, and the last mouse
// message the tray reported.
struct Follow
{
    WNDPROC previous = nullptr;
    UINT lastEvent = 0;
};
std::map<HWND, Follow> followed;

LRESULT CALLBACK followTray(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto found = followed.find(window);
    if (found == followed.end())
        return DefWindowProcW(window, message, wParam, lParam);

    const auto previous = found->second.previous;
    if (message == trayMessage)
        found->second.lastEvent = LOWORD(lParam);
    else if (message == WM_NCDESTROY)
        followed.erase(found);
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

UINT lastTrayEvent(void* window)
{
    const auto found = followed.find(static_cast<HWND>(window));
    return found != followed.end() ? found->second.lastEvent : 0;
}

// Whether a menu is being tracked: its loop dispatches the tray's messages,
// so a click on the icon meanwhile would otherwise open a second one inside it.
bool tracking = false;

struct MenuHandle
{
    HMENU handle = CreatePopupMenu();
    ~MenuHandle()
    {
        if (handle != nullptr)
            DestroyMenu(handle);
    }
};
} // namespace

void TrayIcon::followTrayMessages()
{
    auto* const window = static_cast<HWND>(getWindowHandle());
    if (window == nullptr || reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == followTray)
        return;

    // Set before the procedure is: it is called at once with messages of its own.
    followed[window] = {reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)), 0};
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(followTray));
}

void TrayIcon::mouseDown(const juce::MouseEvent& event)
{
    // The framework adds to the reported button whatever other one the
    // system believes held: under Wine that can be one let go over a menu as
    // it closed, whose release Wine dropped. The tray's own message says
    // which button it was.
    pressed = Press::none;
    if (event.mods.isAnyModifierKeyDown())
        return;
    switch (lastTrayEvent(getWindowHandle()))
    {
    case WM_LBUTTONDOWN:
        pressed = Press::show;
        break;
    case WM_RBUTTONDOWN:
        pressed = Press::menu;
        break;
    default:
        break;
    }
}

void TrayIcon::mouseUp(const juce::MouseEvent&)
{
    switch (std::exchange(pressed, Press::none))
    {
    case Press::show:
        showMainWindow();
        break;
    case Press::menu:
        openMenu();
        break;
    case Press::none:
        break;
    }
}

void TrayIcon::mouseDoubleClick(const juce::MouseEvent& event)
{
    // The second press of a double-click acts at once, and its release does
    // nothing. The first click has shown the panel already; so does this.
    pressed = Press::none;
    if (!event.mods.isAnyModifierKeyDown() && lastTrayEvent(getWindowHandle()) == WM_LBUTTONDBLCLK)
        showMainWindow();
}

void TrayIcon::openMenu()
{
    auto* const window = static_cast<HWND>(getWindowHandle());
    if (tracking || window == nullptr)
        return;

    // The items and their actions are the framework menu's; each command is
    // its item's place in the list, from 1, as 0 means nothing was chosen.
    MenuHandle menu;
    if (menu.handle == nullptr)
        return;
    std::vector<std::function<void()>> actions;
    for (juce::PopupMenu::MenuItemIterator it(trayMenu.menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
        {
            AppendMenuW(menu.handle, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        actions.push_back(item.action);
        const UINT flags = MF_STRING | (item.isEnabled ? 0u : MF_GRAYED) | (item.isTicked ? MF_CHECKED : 0u);
        AppendMenuW(menu.handle, flags, actions.size(), item.text.toWideCharPointer());
    }
    // "Show", first: what a left click or a double-click on the icon does.
    SetMenuDefaultItem(menu.handle, 0, TRUE);

    POINT at{};
    GetCursorPos(&at);
    const UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;

    // A menu whose owner is not in the foreground does not close when the
    // user clicks elsewhere, and the message after it lets the closing finish.
    SetForegroundWindow(window);
    tracking = true;
    const auto chosen = static_cast<size_t>(TrackPopupMenuEx(
        menu.handle, align | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, window, nullptr));
    tracking = false;
    PostMessageW(window, WM_NULL, 0, 0);

    // Later, from the message loop: the tray's message that opened the menu is
    // still being handled, and "Exit" may take the icon's window away.
    if (chosen >= 1 && chosen <= actions.size() && actions[chosen - 1] != nullptr)
        juce::MessageManager::callAsync(actions[chosen - 1]);
}
