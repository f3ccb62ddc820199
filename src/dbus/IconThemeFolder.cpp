#include "dbus/IconThemeFolder.h"

namespace q5::dbus
{
namespace
{
bool holds(const juce::File& file, const juce::MemoryBlock& content)
{
    juce::MemoryBlock present;
    return file.existsAsFile() && file.loadFileAsData(present) && present == content;
}

bool write(const juce::File& file, const juce::MemoryBlock& content)
{
    if (holds(file, content))
        return true;
    if (!file.getParentDirectory().createDirectory())
        return false;
    // Whole or not at all: a host may read it at any moment.
    juce::TemporaryFile temporary(file);
    return temporary.getFile().replaceWithData(content.getData(), content.getSize()) &&
           temporary.overwriteTargetFileWithTemporary();
}
} // namespace

juce::String IconThemeFolder::provide(const juce::String& iconName, const juce::MemoryBlock& svg)
{
    // Only the runtime folder the session made for the user: a shared one
    // such as /tmp would let another user put a folder there first.
    const auto runtime = juce::SystemStats::getEnvironmentVariable("XDG_RUNTIME_DIR", {});
    if (!juce::File::isAbsolutePath(runtime))
        return {};
    return provideIn(juce::File(runtime), iconName, svg);
}

juce::String IconThemeFolder::provideIn(const juce::File& runtimeFolder, const juce::String& iconName,
                                        const juce::MemoryBlock& svg)
{
    if (!runtimeFolder.isDirectory())
        return {};
    // Hosts that take an application's name from the folder's parent want
    // the path to end in "icons".
    const auto folder = runtimeFolder.getChildFile("q5-control-panel").getChildFile("icons");
    const auto fileName = iconName + ".svg";
    if (!write(folder.getChildFile(fileName), svg) ||
        !write(folder.getChildFile("hicolor/scalable/apps").getChildFile(fileName), svg))
        return {};
    return folder.getFullPathName();
}
} // namespace q5::dbus
