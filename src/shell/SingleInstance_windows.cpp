#include "shell/SingleInstance.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <iostream>

namespace
{
// The session's panel: a mutex in the session's own namespace, which the
// system closes with the process however it ends, and a message-only window
// that later starts hand their request to.
const wchar_t* const mutexName = L"Local\\com.velmora.q5controlpanel";
const wchar_t* const windowClassName = L"com.velmora.q5controlpanel.instance";
constexpr ULONG_PTR requestTag = 0x51355031; // "Q5P1"
constexpr UINT answerTimeoutMs = 10000;
constexpr int findAttempts = 200;
constexpr DWORD findIntervalMs = 50;

// The request as the window gets it: the two texts, a NUL after each.
std::wstring packetOf(const SingleInstance::Request& request)
{
    std::wstring packet(request.startupId.toWideCharPointer());
    packet.push_back(L'\0');
    packet.append(request.activationToken.toWideCharPointer());
    packet.push_back(L'\0');
    return packet;
}

SingleInstance::Request requestOf(const COPYDATASTRUCT& data)
{
    const auto* text = static_cast<const wchar_t*>(data.lpData);
    const auto count = data.cbData / sizeof(wchar_t);
    SingleInstance::Request request;
    size_t i = 0;
    for (auto* field : {&request.startupId, &request.activationToken})
    {
        const auto start = i;
        while (i < count && text[i] != L'\0')
            ++i;
        *field = juce::String(text + start, i - start);
        ++i;
    }
    return request;
}
} // namespace

struct SingleInstance::Native
{
    HANDLE mutex = nullptr;
    HWND window = nullptr;
    std::function<void(const Request&)> onRequest;

    ~Native()
    {
        if (window != nullptr)
            DestroyWindow(window);
        if (mutex != nullptr)
            CloseHandle(mutex);
    }

    // The mutex, made by this process: nobody else had it.
    bool takeMutex()
    {
        mutex = CreateMutexW(nullptr, FALSE, mutexName);
        if (mutex != nullptr && GetLastError() != ERROR_ALREADY_EXISTS)
            return true;
        if (mutex != nullptr)
            CloseHandle(mutex);
        mutex = nullptr;
        return false;
    }

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_COPYDATA)
        {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            auto* self = reinterpret_cast<Native*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            if (self != nullptr && data != nullptr && data->dwData == requestTag)
            {
                if (self->onRequest)
                    self->onRequest(requestOf(*data));
                return TRUE;
            }
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    bool openDoor()
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = windowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = windowClassName;
        RegisterClassExW(&windowClass);

        window = CreateWindowExW(0, windowClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        if (window == nullptr)
            return false;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return true;
    }

    // Hands the request to the running panel's window; false if there is
    // none to take it.
    static bool handOver(const Request& request)
    {
        const auto target = FindWindowExW(HWND_MESSAGE, nullptr, windowClassName, nullptr);
        if (target == nullptr)
            return false;

        // The user started this process, so it may pass on the right to come
        // to the front.
        DWORD process = 0;
        GetWindowThreadProcessId(target, &process);
        AllowSetForegroundWindow(process);

        auto packet = packetOf(request);
        COPYDATASTRUCT data{};
        data.dwData = requestTag;
        data.cbData = static_cast<DWORD>(packet.size() * sizeof(wchar_t));
        data.lpData = packet.data();
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                   SMTO_BLOCK | SMTO_ABORTIFHUNG, answerTimeoutMs, &result) != 0 &&
               result == TRUE;
    }
};

SingleInstance::SingleInstance(std::function<void(const Request&)> onRequest)
    : native(std::make_unique<Native>())
{
    native->onRequest = std::move(onRequest);
    const auto ours = requestOfThisStart();

    // The running panel makes its window right after the mutex; one that is
    // starting or ending is given a moment.
    for (int attempt = 0; attempt < findAttempts; ++attempt)
    {
        if (native->takeMutex())
        {
            native->openDoor();
            return;
        }
        if (Native::handOver(ours))
        {
            handed = true;
            return;
        }
        Sleep(findIntervalMs);
    }
    std::cerr << "Q5 Control Panel: the running panel did not answer; starting another" << std::endl;
}

SingleInstance::~SingleInstance() = default;
