/*
 * Picks a menu face for each item through state held between calls. Each draw or measure of an
 * item sets itemText for the span of the base class's call, so that getPopupMenuFont, which the
 * base calls without the item's text, can choose MenuFace's face for that text. ScopedValueSetter
 * puts the earlier text back on return.
 */
#include "style/LookAndFeel_Default.h"

#include "style/MenuFace.h"

void LookAndFeel_Default::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted,
                                            bool isTicked, bool hasSubMenu, const juce::String& text,
                                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                            const juce::Colour* textColour)
{
    // Set before the base runs, because the base asks for the font partway through drawing.
    const juce::ScopedValueSetter<juce::String> item(itemText, text);
    LookAndFeel_V4::drawPopupMenuItem(g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                      text, shortcutKeyText, icon, textColour);
}

void LookAndFeel_Default::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                                    int standardMenuItemHeight, int& idealWidth,
                                                    int& idealHeight)
{
    const juce::ScopedValueSetter<juce::String> item(itemText, text);
    LookAndFeel_V4::getIdealPopupMenuItemSize(text, isSeparator, standardMenuItemHeight, idealWidth,
                                              idealHeight);
}

// Outside an item's draw or measure, itemText holds no CJK character, so the base font comes back
// unchanged.
juce::Font LookAndFeel_Default::getPopupMenuFont()
{
    return MenuFace::forText(itemText, LookAndFeel_V4::getPopupMenuFont());
}
