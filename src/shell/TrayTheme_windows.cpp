#include "shell/TrayIcon.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The taskbar is light or dark as the theme's "system" mode says, which the
// user's Personalize key holds; the system's own tray icons go by it too.

TrayArt::Bar TrayIcon::barOfTray()
{
    // Absent before Windows 10 1903, whose taskbar is always dark, and in a
    // fresh Wine prefix.
    const auto light = juce::WindowsRegistry::getValue(
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize\\"
        "SystemUsesLightTheme",
        "0");
    return light.getIntValue() != 0 ? TrayArt::Bar::light : TrayArt::Bar::dark;
}

struct TrayIcon::ThemeWatch::Native
{
    static constexpr const wchar_t* className = L"Q5 Control Panel tray theme";

    static HINSTANCE module()
    {
        return static_cast<HINSTANCE>(juce::Process::getCurrentModuleInstanceHandle());
    }

    // Runs on the message thread, which made the window.
    static LRESULT CALLBACK procedure(HWND handle, UINT message, WPARAM event, LPARAM data)
    {
        // A switch of the light or dark mode, or of the accent colour, names
        // this area; other changes name their own or none.
        if (message == WM_SETTINGCHANGE && data != 0 &&
            CompareStringOrdinal(reinterpret_cast<const wchar_t*>(data), -1, L"ImmersiveColorSet", -1,
                                 TRUE) == CSTR_EQUAL)
        {
            // Later, from the loop: the broadcaster waits for this answer,
            // and a new picture is a call to the tray's process.
            if (auto* watch = reinterpret_cast<ThemeWatch*>(GetWindowLongPtrW(handle, GWLP_USERDATA)))
                watch->triggerAsyncUpdate();
            return 0;
        }
        return DefWindowProcW(handle, message, event, data);
    }
};

TrayIcon::ThemeWatch::ThemeWatch(TrayIcon& iconToKeep) : icon(iconToKeep)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Native::procedure;
    windowClass.hInstance = Native::module();
    windowClass.lpszClassName = Native::className;
    // Another icon may have registered it already.
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return;

    // Not a message-only window, which broadcasts pass by; never shown, and a
    // tool window: no taskbar button, no Alt+Tab entry.
    const auto handle = CreateWindowExW(WS_EX_TOOLWINDOW, Native::className, L"", WS_POPUP, 0, 0, 0, 0,
                                        nullptr, nullptr, Native::module(), nullptr);
    if (handle == nullptr)
        return;
    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window = handle;
}

TrayIcon::ThemeWatch::~ThemeWatch()
{
    cancelPendingUpdate();
    if (window != nullptr)
    {
        const auto handle = static_cast<HWND>(window);
        SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
        DestroyWindow(handle);
    }
    // Refused while another icon's window uses the class.
    UnregisterClassW(Native::className, Native::module());
}

void TrayIcon::ThemeWatch::handleAsyncUpdate()
{
    // Only an icon that the tray holds already: a picture would put it there.
    if (icon.getNativeHandle() != nullptr)
        icon.setIconImage(TrayArt::forBar(barOfTray()), TrayArt::templateImage());
}
