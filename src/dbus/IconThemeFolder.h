#pragma once

#include <juce_core/juce_core.h>

namespace q5::dbus
{
// An icon theme folder of the program's own, for tray hosts that look an
// item's icon up by name in the folder the item names. The icons are the
// program's embedded ones, written into the user's runtime folder (private
// to the user, and gone when the session ends) under
// <runtime>/q5-control-panel/icons: directly (as GTK looks up icons outside
// any theme) and under hicolor/scalable/apps (as themed lookups expect).
class IconThemeFolder
{
public:
    // Writes the named SVG icon, unless it is there with that content
    // already. Returns the folder, or an empty string when the user has no
    // runtime folder or it could not be written.
    static juce::String provide(const juce::String& iconName, const juce::MemoryBlock& svg);

    // The same in the given runtime folder.
    static juce::String provideIn(const juce::File& runtimeFolder, const juce::String& iconName,
                                  const juce::MemoryBlock& svg);
};
} // namespace q5::dbus
