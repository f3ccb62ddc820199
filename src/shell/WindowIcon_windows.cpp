#include "shell/WindowIcon.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

void WindowIcon::apply(juce::Component& window)
{
    auto* const peer = window.getPeer();
    if (peer == nullptr)
        return;

    // The framework's window class has only the large image of the
    // executable's first icon, which the system shrinks for the small one:
    // each size here comes from its own image in the icon group (program.rc).
    // A program without the resource, such as the tests, keeps the class's.
    auto* const hwnd = static_cast<HWND>(peer->getNativeHandle());
    auto* const module = GetModuleHandleW(nullptr);
    struct Size
    {
        WPARAM which;
        int width, height;
    };
    for (const auto& size :
         {Size{ICON_BIG, SM_CXICON, SM_CYICON}, Size{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}})
    {
        // Shared: the system keeps it for the life of the process.
        if (auto* const icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                             GetSystemMetrics(size.width),
                                                             GetSystemMetrics(size.height), LR_SHARED)))
            SendMessageW(hwnd, WM_SETICON, size.which, reinterpret_cast<LPARAM>(icon));
    }
}
