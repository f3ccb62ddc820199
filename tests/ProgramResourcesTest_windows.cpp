// The built program's resources as Windows reads them: the icon Explorer
// draws has a 256-pixel image stored as PNG beside the small sizes; the
// version resource carries the project's version in its fixed and text
// parts, with a copyright and a description; the manifest asks for
// per-monitor DPI awareness (v2), names the Windows versions the program
// is made for and the version 6 common controls.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace
{
// RT_ICON, RT_GROUP_ICON and RT_MANIFEST; the first manifest is the one
// Windows reads when it starts the program.
constexpr int iconImageType = 3, iconGroup = 14, manifestType = 24;

struct Program
{
    Program()
        : module(LoadLibraryExW(juce::File(Q5_APP_BINARY).getFullPathName().toWideCharPointer(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }
    ~Program()
    {
        if (module != nullptr)
            FreeLibrary(module);
    }

    // A resource's bytes, empty if there is none. Types and names are numbers.
    juce::MemoryBlock resource(int type, int name) const
    {
        auto* const found = FindResourceW(module, MAKEINTRESOURCEW(name), MAKEINTRESOURCEW(type));
        if (found == nullptr)
            return {};
        auto* const loaded = LoadResource(module, found);
        return {LockResource(loaded), SizeofResource(module, found)};
    }

    HMODULE module;
};

// The image the icon group holds for a size, as Windows picks it.
juce::MemoryBlock iconImage(const Program& program, int size)
{
    auto group = program.resource(iconGroup, 1);
    if (group.isEmpty())
        return {};
    const int id =
        LookupIconIdFromDirectoryEx(static_cast<PBYTE>(group.getData()), TRUE, size, size, LR_DEFAULTCOLOR);
    return id != 0 ? program.resource(iconImageType, id) : juce::MemoryBlock{};
}

std::string versionText(const void* info, const wchar_t* key)
{
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info, path.c_str(), &value, &length) || length == 0)
        return {};
    return juce::String(static_cast<const wchar_t*>(value)).toStdString();
}
} // namespace

TEST(ProgramResources, IconHasEverySizeUpTo256WithThe256AsPng)
{
    Program program;
    ASSERT_NE(program.module, nullptr) << "cannot read " << Q5_APP_BINARY;

    const auto group = program.resource(iconGroup, 1);
    ASSERT_GE(group.getSize(), 6u) << "no icon group 1";
    // GRPICONDIR: reserved, type, count; then 14-byte entries whose first
    // byte is the width, 0 meaning 256.
    const auto* bytes = static_cast<const unsigned char*>(group.getData());
    const int count = bytes[4] | (bytes[5] << 8);
    ASSERT_EQ(group.getSize(), 6u + 14u * static_cast<size_t>(count));
    juce::Array<int> widths;
    juce::String listed;
    for (int i = 0; i < count; ++i)
    {
        widths.add(bytes[6 + 14 * i] == 0 ? 256 : bytes[6 + 14 * i]);
        listed << widths.getLast() << " ";
    }
    for (const int size : {16, 20, 24, 32, 40, 48, 64, 256})
        EXPECT_TRUE(widths.contains(size))
            << "no " << size << " px image; the group has " << listed.toStdString();

    const auto large = iconImage(program, 256);
    ASSERT_GT(large.getSize(), 24u);
    EXPECT_EQ(std::memcmp(large.getData(), "\x89PNG\r\n\x1a\n", 8), 0) << "the 256 px image is not PNG";
    // The PNG's header gives its size.
    const auto* png = static_cast<const unsigned char*>(large.getData());
    EXPECT_EQ((png[18] << 8) | png[19], 256);
    EXPECT_EQ((png[22] << 8) | png[23], 256);

    // A small size has an image of its own, not the large one shrunk.
    const auto small = iconImage(program, 16);
    ASSERT_FALSE(small.isEmpty());
    EXPECT_NE(small, large);
}

TEST(ProgramResources, VersionResourceCarriesTheProjectVersion)
{
    const auto file = juce::File(Q5_APP_BINARY).getFullPathName();
    DWORD ignored = 0;
    const auto size = GetFileVersionInfoSizeW(file.toWideCharPointer(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource in " << Q5_APP_BINARY;
    juce::HeapBlock<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(file.toWideCharPointer(), 0, size, info.get()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.get(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    const auto four = [](DWORD high, DWORD low)
    {
        return juce::String(HIWORD(high)) + "." + juce::String(LOWORD(high)) + "." +
               juce::String(HIWORD(low)) + "." + juce::String(LOWORD(low));
    };
    const auto version = juce::String(Q5_VERSION);
    EXPECT_EQ(four(fixed->dwProductVersionMS, fixed->dwProductVersionLS).toStdString(),
              (version + ".0").toStdString());
    EXPECT_EQ(four(fixed->dwFileVersionMS, fixed->dwFileVersionLS).toStdString(),
              (version + ".0").toStdString());
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    EXPECT_EQ(versionText(info.get(), L"ProductVersion"), version.toStdString());
    EXPECT_EQ(versionText(info.get(), L"FileVersion"), version.toStdString());
    EXPECT_EQ(versionText(info.get(), L"ProductName"), "Q5 Control Panel");
    EXPECT_EQ(versionText(info.get(), L"FileDescription"), "Q5 Control Panel");
    EXPECT_EQ(versionText(info.get(), L"OriginalFilename"), "Q5 Control Panel.exe");
    EXPECT_TRUE(juce::String(versionText(info.get(), L"LegalCopyright"))
                    .startsWith(juce::CharPointer_UTF8("\xc2\xa9")))
        << "copyright: " << versionText(info.get(), L"LegalCopyright");
}

TEST(ProgramResources, ManifestAsksForPerMonitorDpiSupportedWindowsAndCommonControls6)
{
    Program program;
    ASSERT_NE(program.module, nullptr);
    const auto bytes = program.resource(manifestType, 1);
    ASSERT_FALSE(bytes.isEmpty()) << "no application manifest";
    const auto manifest = juce::parseXML(bytes.toString());
    ASSERT_NE(manifest, nullptr) << "the manifest is not XML";

    // What the manifest says, element by element.
    std::map<juce::String, juce::String> texts;
    juce::StringArray systems, assemblies;
    std::function<void(const juce::XmlElement&)> walk = [&](const juce::XmlElement& x)
    {
        if (x.hasTagName("supportedOS"))
            systems.add(x.getStringAttribute("Id").toLowerCase());
        else if (x.hasTagName("assemblyIdentity"))
            assemblies.add(x.getStringAttribute("name") + " " + x.getStringAttribute("version"));
        else if (!x.isTextElement())
            texts[x.getTagName()] = x.getAllSubText().trim();
        for (auto* child : x.getChildIterator())
            walk(*child);
    };
    walk(*manifest);
    EXPECT_EQ(texts["dpiAwareness"].toStdString(), "PerMonitorV2, PerMonitor");
    EXPECT_EQ(texts["dpiAware"].toStdString(), "true/pm");
    EXPECT_TRUE(systems.contains("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")) << "Windows 10 and 11 not named";
    EXPECT_TRUE(assemblies.contains("Microsoft.Windows.Common-Controls 6.0.0.0"))
        << assemblies.joinIntoString("; ").toStdString();
}
