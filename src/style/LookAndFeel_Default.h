#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of everything that has none of its own (the tray's menu where the
// program draws it): the framework's, with menu items set and measured in a
// face that has their characters (MenuFace).
class LookAndFeel_Default : public juce::LookAndFeel_V4
{
public:
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;
    juce::Font getPopupMenuFont() override;

private:
    // The item being drawn or measured: the base asks getPopupMenuFont for
    // its face without saying for which text.
    juce::String itemText;
};
