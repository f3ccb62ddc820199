// The tray icon on Windows shows the picture for the taskbar's theme, as the
// user's Personalize key says, and follows the system's broadcast of a
// change. What the icon hands the system is read back from the notify-icon
// data the framework gives Shell_NotifyIcon (its native handle);
// tests/windows/tray_theme_under_wine.sh looks at what Wine's tray draws.

#include "TestSupport.h"

#include "shell/Tray.h"
#include "shell/TrayArt.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace
{
const juce::String personalize =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
const juce::String systemUsesLight = personalize + "\\SystemUsesLightTheme";

// The user's setting, put back as it was at the end: the Wine prefix is
// shared by every test.
class ThemeSetting
{
public:
    ThemeSetting()
        : keyExisted(juce::WindowsRegistry::keyExists(personalize)),
          valueExisted(juce::WindowsRegistry::valueExists(systemUsesLight)),
          value(juce::WindowsRegistry::getValue(systemUsesLight).getIntValue())
    {
    }

    ~ThemeSetting()
    {
        set(valueExisted ? std::optional<int>(value) : std::nullopt);
        if (!keyExisted)
            juce::WindowsRegistry::deleteKey(personalize);
    }

    // Nothing: the value is absent, as before Windows 10 1903.
    static void set(std::optional<int> light)
    {
        if (light)
            ASSERT_TRUE(juce::WindowsRegistry::setValue(systemUsesLight, static_cast<juce::uint32>(*light)));
        else
            juce::WindowsRegistry::deleteValue(systemUsesLight);
    }

private:
    const bool keyExisted;
    const bool valueExisted;
    const int value;
};

// The picture in the notify-icon data, as the framework last handed it to
// the system.
juce::Image handedPicture(const TrayIcon& icon)
{
    const auto* data = static_cast<const NOTIFYICONDATAW*>(icon.getNativeHandle());
    ICONINFO info{};
    if (data == nullptr || !GetIconInfo(data->hIcon, &info))
        return {};

    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    const int width = bitmap.bmWidth, height = bitmap.bmHeight;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height; // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<juce::uint32> bits(static_cast<size_t>(width * height));
    const auto screen = GetDC(nullptr);
    const auto rows =
        GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(height), bits.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (rows != height)
        return {};

    // Both keep premultiplied BGRA.
    juce::Image picture(juce::Image::ARGB, width, height, true);
    juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.getLinePointer(y), bits.data() + y * width, static_cast<size_t>(width) * 4);
    return picture;
}

bool samePicture(const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y).getARGB();
            const auto q = b.getPixelAt(x, y).getARGB();
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) >
                    2)
                    return false;
        }
    return true;
}

const char* nameOf(std::optional<TrayArt::Bar> bar)
{
    if (!bar)
        return "no rendition";
    switch (*bar)
    {
    case TrayArt::Bar::light:
        return "the dark emblem for a light bar";
    case TrayArt::Bar::dark:
        return "the light emblem for a dark bar";
    case TrayArt::Bar::unknown:
        break;
    }
    return "the two-tone emblem";
}

// Which rendition the icon handed the system.
std::optional<TrayArt::Bar> renditionShown(const TrayIcon& icon)
{
    const auto picture = handedPicture(icon);
    for (const auto bar : {TrayArt::Bar::light, TrayArt::Bar::dark, TrayArt::Bar::unknown})
        if (samePicture(picture, TrayArt::forBar(bar)))
            return bar;
    return std::nullopt;
}

// What the system sends when the user switches between light and dark, or
// the accent colour: a setting change naming the area, to every top-level
// window, from a thread of its own.
class SettingBroadcast
{
public:
    explicit SettingBroadcast(const wchar_t* area)
        : sender(
              [this, area]
              {
                  DWORD_PTR result = 0;
                  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(area),
                                      SMTO_ABORTIFHUNG, 5000, &result);
                  answered = true;
              })
    {
    }
    ~SettingBroadcast() { sender.join(); }

    bool done() const { return answered; }

private:
    std::atomic<bool> answered{false};
    std::thread sender;
};

struct Rig
{
    juce::Component panel;
    Tray tray{panel};
    TrayIcon& icon() const { return *tray.xembedIcon(); }
};

struct Setting
{
    const char* what;
    std::optional<int> light;
    TrayArt::Bar bar;
};
const Setting settings[] = {{"light taskbar", 1, TrayArt::Bar::light},
                            {"dark taskbar", 0, TrayArt::Bar::dark},
                            {"no setting, as before Windows 10 1903", std::nullopt, TrayArt::Bar::dark}};
} // namespace

TEST(TrayThemeOnWindows, TheIconStartsWithThePictureForTheTaskbarsTheme)
{
    ThemeSetting keep;
    for (const auto& setting : settings)
    {
        SCOPED_TRACE(setting.what);
        ThemeSetting::set(setting.light);
        Rig rig;
        ASSERT_NE(rig.tray.xembedIcon(), nullptr);
        EXPECT_STREQ(nameOf(renditionShown(rig.icon())), nameOf(setting.bar));
    }
}

TEST(TrayThemeOnWindows, TheSystemsBroadcastOfAThemeSwitchChangesThePicture)
{
    ThemeSetting keep;
    ThemeSetting::set(0);
    Rig rig;
    ASSERT_NE(rig.tray.xembedIcon(), nullptr);
    ASSERT_STREQ(nameOf(renditionShown(rig.icon())), nameOf(TrayArt::Bar::dark));

    // Each switch in turn, from the last one's setting.
    for (const auto& setting : {settings[0], settings[2], settings[0], settings[1]})
    {
        SCOPED_TRACE(setting.what);
        ThemeSetting::set(setting.light);
        SettingBroadcast broadcast(L"ImmersiveColorSet");
        EXPECT_TRUE(testsupport::runUntil(
            [&] { return broadcast.done() && renditionShown(rig.icon()) == setting.bar; }, 6000))
            << "the icon shows " << nameOf(renditionShown(rig.icon()));
    }
}
