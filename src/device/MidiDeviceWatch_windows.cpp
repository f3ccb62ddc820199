#include "device/MidiDeviceWatch.h"

#include <juce_events/juce_events.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <dbt.h>

// Windows broadcasts a device coming or going to every top-level window, so
// a hidden window of our own hears it. Message-only windows get no
// broadcasts, hence a real, never shown, top-level one.

bool MidiDeviceWatch::systemAnnounces()
{
    return true;
}

juce::File MidiDeviceWatch::systemSequencer()
{
    return {};
}

// The broadcasts are of device nodes, not MIDI ports, and WinMM may list a
// new port only a moment after one. A listing this old is taken again at the
// connection monitor's next idle tick, one a second, so a late or unannounced
// port is found within about a second; it is under the tick's second so
// that a tick that comes a little early still lists.
const juce::uint32 MidiDeviceWatch::backstopMs = 750;

struct MidiDeviceWatch::Native
{
    static constexpr const wchar_t* className = L"Q5 Control Panel device watch";

    static HINSTANCE module()
    {
        return static_cast<HINSTANCE>(juce::Process::getCurrentModuleInstanceHandle());
    }

    // Runs on the message thread: the window was made there, and what is
    // sent to it arrives while the framework's loop waits for messages.
    static LRESULT CALLBACK procedure(HWND handle, UINT message, WPARAM event, LPARAM data)
    {
        // Every device added to or removed from the system sends this one
        // to every top-level window, with nothing more said.
        if (message == WM_DEVICECHANGE && event == DBT_DEVNODES_CHANGED)
        {
            if (auto* watch = reinterpret_cast<MidiDeviceWatch*>(GetWindowLongPtrW(handle, GWLP_USERDATA)))
            {
                watch->broadcastHeard = true;
                if (watch->onAnnouncements)
                    watch->onAnnouncements();
            }
            return TRUE;
        }
        return DefWindowProcW(handle, message, event, data);
    }
};

std::uint64_t MidiDeviceWatch::generation()
{
    // WinMM is always there to list from.
    present = true;
    const auto now = juce::Time::getMillisecondCounter();

    if (announcements == Announcements::heard && window == nullptr && !openWatcher())
        return ++current;

    if (takeAnnouncements() || now - lastChange >= backstopMs)
    {
        announced = false;
        lastChange = now;
        ++current;
    }

    return current;
}

bool MidiDeviceWatch::takeAnnouncements()
{
    if (broadcastHeard.exchange(false))
        announced = true;
    return announced;
}

bool MidiDeviceWatch::openWatcher()
{
    // A window's messages go to the thread that made it, and only the message
    // thread runs a loop to hear them; elsewhere each look lists.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return false;

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Native::procedure;
    windowClass.hInstance = Native::module();
    windowClass.lpszClassName = Native::className;
    // Another watch in this process may have registered it already.
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;

    // Not visible, and a tool window: no taskbar button, no Alt+Tab entry.
    const auto handle = CreateWindowExW(WS_EX_TOOLWINDOW, Native::className, L"", WS_POPUP, 0, 0, 0, 0,
                                        nullptr, nullptr, Native::module(), nullptr);
    if (handle == nullptr)
    {
        UnregisterClassW(Native::className, Native::module());
        return false;
    }

    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window = handle;
    return true;
}

void MidiDeviceWatch::closeWatcher()
{
    if (window == nullptr)
        return;

    const auto handle = static_cast<HWND>(window);
    // Should the window outlive this (destroyed from another thread, where
    // it cannot be), its procedure no longer reaches here.
    SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
    DestroyWindow(handle);
    window = nullptr;
    // Refused, as it should be, while another watch's window uses the class.
    UnregisterClassW(Native::className, Native::module());
}
