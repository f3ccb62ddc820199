#include "shell/TrayIcon.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <utility>
#include <vector>

// The icon's menu is the system's own, owned by the icon's window. The
// framework's menu closes itself when the tray's window takes the foreground
// a moment after the click, as it does under Wine.
//
// It opens when the button is let go: while the button is held, the window
// it was pressed on keeps the pointer, and under Wine a menu that opens then
// cannot take the pointer for itself and misses the click elsewhere that
// should close it.

namespace
{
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

void TrayIcon::mouseUp(const juce::MouseEvent&)
{
    auto* const window = static_cast<HWND>(getWindowHandle());
    if (!std::exchange(menuPressed, false) || tracking || window == nullptr)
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
