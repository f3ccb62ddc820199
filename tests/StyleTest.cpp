/*
 * Checks a look-and-feel's drawing by recording what it draws instead of rendering it. A
 * RecordingContext sits under a juce::Graphics and keeps each filled path, already mapped to
 * device coordinates, with its fill, and each glyph with its transform, font and fill; record()
 * runs a drawing lambda against one and returns it. Fills are compared with paths built the same
 * way (samePath, expectBounds). Glyphs are compared with what plain drawFittedText lays out in the
 * expected box (glyphsOf, expectSameGlyphs), so text placement is measured against the framework's
 * own layout. The menu-width test instead shows a real popup menu and drives the message loop
 * through testsupport::runUntil.
 */
#include "TestSupport.h"

#include "panel/DisplayTypeface.h"
#include "style/LookAndFeel_Default.h"
#include "style/kova7_button.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A graphics context that keeps what is drawn instead of rendering it: every
// fill as a path in device coordinates with the fill in force, every glyph
// with its font and position.
class RecordingContext final : public juce::LowLevelGraphicsContext
{
public:
    // One filled shape, its path already carried through the local and current transforms, so its
    // coordinates are device pixels.
    struct Fill
    {
        juce::Path path;
        juce::FillType fill;
    };

    struct Glyph
    {
        // The glyph index exactly as drawGlyph received it; comparisons use it together with the
        // transform rather than any outline.
        int number;
        juce::AffineTransform transform;
        juce::Font font;
        juce::FillType fill;
    };

    // Kept in draw order, and tests address fills by position, so any extra or reordered fill
    // shifts every later index.
    std::vector<Fill> fills;
    std::vector<Glyph> glyphs;

    bool isVectorDevice() const override { return false; }
    // The origin becomes a plain translation so it composes with later transforms exactly like any
    // other addTransform.
    void setOrigin(juce::Point<int> origin) override
    {
        addTransform(
            juce::AffineTransform::translation(static_cast<float>(origin.x), static_cast<float>(origin.y)));
    }
    void addTransform(const juce::AffineTransform& t) override
    {
        // The new transform is applied first and the existing one after it. For example,
        // setOrigin(10, 0) then a scale of 2 sends local (1, 0) to (2, 0) and then to (12, 0).
        state().transform = t.followedBy(state().transform);
    }
    float getPhysicalPixelScaleFactor() override { return 1.0f; }
    // Clipping is not recorded: every clip succeeds and every region counts as visible, so draw
    // calls reach the recording whatever clip the drawing code sets.
    bool clipToRectangle(const juce::Rectangle<int>&) override { return true; }
    bool clipToRectangleList(const juce::RectangleList<int>&) override { return true; }
    void excludeClipRectangle(const juce::Rectangle<int>&) override {}
    void clipToPath(const juce::Path&, const juce::AffineTransform&) override {}
    void clipToImageAlpha(const juce::Image&, const juce::AffineTransform&) override {}
    bool clipRegionIntersects(const juce::Rectangle<int>&) override { return true; }
    juce::Rectangle<int> getClipBounds() const override { return {0, 0, 1000, 1000}; }
    bool isClipEmpty() const override { return false; }
    // Pushes a copy of the current state, so changes made after it are undone by the matching
    // restoreState.
    void saveState() override { states.push_back(states.back()); }
    void restoreState() override { states.pop_back(); }
    // A layer is just a saved state here; its opacity argument is dropped, so recorded fills show
    // only the fill set inside the layer.
    void beginTransparencyLayer(float) override { saveState(); }
    void endTransparencyLayer() override { restoreState(); }
    void setFill(const juce::FillType& fill) override { state().fill = fill; }
    // The opacity is folded into the current fill, which lets tests read an item's dimming from
    // the alpha of each recorded fill colour.
    void setOpacity(float opacity) override { state().fill.setOpacity(opacity); }
    void setInterpolationQuality(juce::Graphics::ResamplingQuality) override {}
    // Integer rectangles go through the float overload, so every rectangle ends up recorded as a
    // path like any other fill.
    void fillRect(const juce::Rectangle<int>& r, bool) override { fillRect(r.toFloat()); }
    void fillRect(const juce::Rectangle<float>& r) override
    {
        juce::Path p;
        p.addRectangle(r);
        // The rectangle is already in the caller's coordinates, so only the state's transform is
        // applied, through an identity local transform.
        fillPath(p, {});
    }
    void fillRectList(const juce::RectangleList<float>& list) override
    {
        for (const auto& r : list)
            fillRect(r);
    }
    void fillPath(const juce::Path& path, const juce::AffineTransform& t) override
    {
        // The stored copy is transformed rather than the caller's path; the local transform
        // applies first, then the current state transform.
        fills.push_back({path, state().fill});
        fills.back().path.applyTransform(t.followedBy(state().transform));
    }
    void drawImage(const juce::Image&, const juce::AffineTransform&) override {}
    void drawLine(const juce::Line<float>&) override {}
    void setFont(const juce::Font& font) override { state().font = font; }
    const juce::Font& getFont() override { return state().font; }
    void drawGlyph(int number, const juce::AffineTransform& t) override
    {
        // The glyph keeps the combined transform and the font and fill in force at that moment, so
        // later setFont or setFill calls do not change it.
        glyphs.push_back({number, t.followedBy(state().transform), state().font, state().fill});
    }

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::FillType fill;
        juce::Font font;
    };

    // The top of the stack; the list starts with one default State, so this is valid before any
    // saveState.
    State& state() { return states.back(); }
    std::vector<State> states{State{}};
};

// The Graphics lives only inside this function; the context is returned by value with everything
// recorded while draw ran.
template <typename Draw> RecordingContext record(Draw&& draw)
{
    RecordingContext context;
    juce::Graphics g(context);
    draw(g);
    return context;
}

// Loads a face from font data held in memory through the framework's own loader, not through the
// panel's.
juce::Font embeddedFont(const char* data, int size)
{
    return juce::Font(juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size)));
}

// The display face as the panel makes it. On Linux that is the framework's
// own (DisplayTypefaceTest shows it); Windows' loader lays glyphs out its own way.
juce::Font displayFont()
{
    return juce::Font(makeTypefaceFromFontData(BinaryData::font_Display_otf,
                                               static_cast<size_t>(BinaryData::font_Display_otfSize)));
}

// Where plain drawFittedText puts the text: the reference for a layout box.
std::vector<RecordingContext::Glyph> glyphsOf(const juce::Font& font, const juce::String& text,
                                              juce::Rectangle<int> box, juce::Justification justification,
                                              int lines, float minimumScale = 0.0f)
{
    // Draws the text with nothing but the font set, in a fresh recorder. What the look-and-feel
    // draws must match this glyph for glyph.
    return record(
               [&](juce::Graphics& g)
               {
                   g.setFont(font);
                   g.drawFittedText(text, box, justification, lines, minimumScale);
               })
        .glyphs;
}

void expectSameGlyphs(const std::vector<RecordingContext::Glyph>& actual,
                      const std::vector<RecordingContext::Glyph>& expected)
{
    // Equal sizes and a non-empty list are both required, so two empty recordings cannot pass as
    // the same text.
    ASSERT_EQ(actual.size(), expected.size());
    ASSERT_FALSE(actual.empty());
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ(actual[i].number, expected[i].number);
        // Transforms must match exactly, not within a tolerance, so even a subpixel shift of the
        // layout box fails.
        EXPECT_EQ(actual[i].transform, expected[i].transform) << "glyph " << i;
        // Fonts are compared only by typeface name and height.
        EXPECT_EQ(actual[i].font.getTypefaceName(), expected[i].font.getTypefaceName());
        EXPECT_FLOAT_EQ(actual[i].font.getHeight(), expected[i].font.getHeight());
    }
}

// Two paths with the same elements, point for point within a tolerance.
bool samePath(const juce::Path& a, const juce::Path& b, float tolerance = 1.0e-3f)
{
    // Walks both paths in step. If one runs out before the other, the element counts differ and
    // the paths are unequal.
    juce::Path::Iterator i(a), j(b);
    auto near = [&](float p, float q) { return std::abs(p - q) <= tolerance; };
    for (;;)
    {
        const bool more = i.next();
        if (more != j.next())
            return false;
        if (!more)
            return true;
        // The element type and all six coordinates must agree within the tolerance, element by
        // element.
        if (i.elementType != j.elementType || !near(i.x1, j.x1) || !near(i.y1, j.y1) || !near(i.x2, j.x2) ||
            !near(i.y2, j.y2) || !near(i.x3, j.x3) || !near(i.y3, j.y3))
            return false;
    }
}

// Each of x, y, width and height of the path's bounds must lie within the tolerance; `what` names
// the shape in the failure message.
void expectBounds(const juce::Path& path, juce::Rectangle<float> expected, float tolerance, const char* what)
{
    const auto bounds = path.getBounds();
    EXPECT_NEAR(bounds.getX(), expected.getX(), tolerance) << what;
    EXPECT_NEAR(bounds.getY(), expected.getY(), tolerance) << what;
    EXPECT_NEAR(bounds.getWidth(), expected.getWidth(), tolerance) << what;
    EXPECT_NEAR(bounds.getHeight(), expected.getHeight(), tolerance) << what;
}
} // namespace

TEST(Style, ButtonOutlinesByComponentIdAndState)
{
    kova7_button lnf;

    struct Case
    {
        const char* name;
        const char* id;
        bool enabled, highlighted, down;
        int connectedEdges;
        bool outlined;
        juce::Rectangle<float> outline; // where the stroke's centre line runs
        float corner, thickness;
        bool curvedLeft;
    };
    // For a 40 by 60 button, each outlined case insets the stroke's centre line by the stroke
    // thickness, and its corner radius is half the outline width. At 1.2 (highlighted or down)
    // that gives 37.6 wide and a corner of 18.8. At 0.4 (disabled, even when highlighted and down)
    // it gives 39.2 and 19.6. Connected on the left, the outline starts at 0.1, reaches 39, and
    // has square left corners.
    const Case cases[] = {
        {"", "btn_Setting", true, false, false, 0, true, {1, 1, 38, 58}, 19, 1.0f, true},
        {"", "", true, true, false, 0, true, {1.2f, 1.2f, 37.6f, 57.6f}, 18.8f, 1.2f, true},
        {"", "btn_Setting", true, false, true, 0, true, {1.2f, 1.2f, 37.6f, 57.6f}, 18.8f, 1.2f, true},
        {"", "btn_Setting", false, true, true, 0, true, {0.4f, 0.4f, 39.2f, 59.2f}, 19.6f, 0.4f, true},
        // The test is on the ID: a button merely named like one is outlined.
        {"SliderButton", "", true, false, false, 0, true, {1, 1, 38, 58}, 19, 1.0f, true},
        {"",
         "btn_Setting",
         true,
         false,
         false,
         juce::Button::ConnectedOnLeft,
         true,
         {0.1f, 1, 38.9f, 58},
         19.45f,
         1.0f,
         false},
        {"", "SliderButton", true, false, false, 0, false, {}, 0, 0, true},
        {"", "SliderButton", true, true, true, 0, false, {}, 0, 0, true},
        {"", "btn_HPMute", true, false, false, 0, false, {}, 0, 0, true},
        {"", "btn_HPMute", false, false, false, 0, false, {}, 0, 0, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " named '" + c.name + "', enabled " + juce::String((int)c.enabled) +
                     ", highlighted " + juce::String((int)c.highlighted) + ", down " +
                     juce::String((int)c.down));

        juce::TextButton button(c.name);
        button.setComponentID(c.id);
        button.setSize(40, 60);
        button.setEnabled(c.enabled);
        button.setConnectedEdges(c.connectedEdges);

        const auto drawn =
            record([&](juce::Graphics& g)
                   { lnf.drawButtonBackground(g, button, juce::Colours::red, c.highlighted, c.down); });

        // IDs without an outline may still issue fills, as long as every one of them is invisible.
        if (!c.outlined)
        {
            for (const auto& fill : drawn.fills)
                EXPECT_TRUE(fill.fill.isInvisible());
            continue;
        }

        // Exactly one fill, always the same grey, whatever colour is passed in (red here).
        ASSERT_EQ(drawn.fills.size(), 1u);
        EXPECT_EQ(drawn.fills[0].fill.colour, juce::Colour(0xFF5B5B5B));

        juce::Path expected;
        expected.addRoundedRectangle(c.outline.getX(), c.outline.getY(), c.outline.getWidth(),
                                     c.outline.getHeight(), c.corner, c.corner, c.curvedLeft, true,
                                     c.curvedLeft, true);
        // Stroking the expected outline with the case's thickness gives the filled ring the
        // look-and-feel's stroke is recorded as.
        juce::PathStrokeType(c.thickness).createStrokedPath(expected, expected);
        EXPECT_TRUE(samePath(drawn.fills[0].path, expected));
    }
}

TEST(Style, CaptionInTheDisplayFaceInItsBoxAndColourEvenWhenDisabled)
{
    kova7_button lnf;
    // The reference box in a 96 by 30 button leaves 9 pixels on each side (96 - 78 = 18) and 4 at
    // the top, with up to two lines at height 20.
    const auto expected =
        glyphsOf(displayFont().withHeight(20.0f), "INST", {9, 4, 78, 26}, juce::Justification::centred, 2);

    struct Case
    {
        bool on, enabled;
        juce::uint32 colour;
    };
    // The colour follows only the toggle state: off gives grey and on gives orange, whether
    // enabled or not.
    for (const auto& c : {Case{false, true, 0xFF808080}, Case{true, true, 0xFFFFA500},
                          Case{false, false, 0xFF808080}, Case{true, false, 0xFFFFA500}})
    {
        SCOPED_TRACE("on " + juce::String((int)c.on) + ", enabled " + juce::String((int)c.enabled));
        juce::TextButton button("line in");
        button.setButtonText("INST");
        // Both caption colours are set on the button itself, so the expected colours come from
        // here.
        button.setColour(juce::TextButton::textColourOffId, juce::Colour(0xFF808080));
        button.setColour(juce::TextButton::textColourOnId, juce::Colour(0xFFFFA500));
        button.setToggleState(c.on, juce::dontSendNotification);
        button.setEnabled(c.enabled);
        button.setSize(96, 30);

        const auto drawn = record([&](juce::Graphics& g) { lnf.drawButtonText(g, button, false, false); });

        expectSameGlyphs(drawn.glyphs, expected);
        for (const auto& glyph : drawn.glyphs)
            EXPECT_EQ(glyph.fill.colour, juce::Colour(c.colour));
    }

    // Too narrow for any caption.
    juce::TextButton narrow;
    narrow.setButtonText("INST");
    // Only 4 pixels wide, so drawButtonText must draw no glyph at all.
    narrow.setSize(4, 30);
    EXPECT_TRUE(
        record([&](juce::Graphics& g) { lnf.drawButtonText(g, narrow, false, false); }).glyphs.empty());
}

TEST(Style, MenuBackgroundIsStripedEveryThirdRowWithoutBorder)
{
    kova7_button lnf;
    // Rendered into a real image rather than recorded, because the test reads pixel colours.
    juce::Image image(juce::Image::ARGB, 40, 10, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        lnf.drawPopupMenuBackground(g, 40, 10);
    }

    // Rows 0, 3, 6 and 9 are tinted and the rest are white. The leftmost and rightmost columns are
    // checked too, which shows no border is drawn over them.
    for (int y = 0; y < 10; ++y)
        for (const int x : {0, 20, 39})
            EXPECT_EQ(image.getPixelAt(x, y), juce::Colour(y % 3 == 0 ? 0xFFF0F8FA : 0xFFFFFFFF))
                << x << ", " << y;
}

TEST(Style, MenuItemsHighlightDimAndUseTheChineseFace)
{
    kova7_button lnf;
    const auto menuFont = embeddedFont(BinaryData::font_Menu_otf, BinaryData::font_Menu_otfSize);
    const auto text =
        juce::String::fromUTF8("\xe5\xbc\x80\xe6\x9c\xba\xe8\x87\xaa\xe5\x8a\xa8\xe5\x90\xaf\xe5\x8a\xa8");

    struct Case
    {
        bool active, highlighted, ticked;
        int height;
        juce::uint32 textColour;
        float opacity, fontHeight;
    };
    // The font height is 14 for a 20-pixel item and 15 / 1.3, about 11.5, for a 15-pixel one.
    // Inactive items draw at 0.3 alpha, and highlighted ones draw white text.
    for (const auto& c : {Case{true, false, false, 20, 0xFF000000, 1.0f, 14.0f},
                          Case{true, true, true, 20, 0xFFFFFFFF, 1.0f, 14.0f},
                          Case{false, true, false, 20, 0xFFFFFFFF, 0.3f, 14.0f},
                          Case{false, false, true, 20, 0xFF000000, 0.3f, 14.0f},
                          Case{true, false, false, 15, 0xFF000000, 1.0f, 15.0f / 1.3f}})
    {
        SCOPED_TRACE("active " + juce::String((int)c.active) + ", highlighted " +
                     juce::String((int)c.highlighted) + ", height " + juce::String(c.height));
        const juce::Rectangle<int> area{0, 0, 200, c.height};
        const auto drawn = record(
            [&](juce::Graphics& g)
            {
                lnf.drawPopupMenuItem(g, area, false, c.active, c.highlighted, c.ticked, false, text, {},
                                      nullptr, nullptr);
            });

        // The text starts after the icon column, 5/4 of the inner height.
        const auto inner = area.reduced(1);
        // For a 20-high item the inner area is 1 to 199 across and 18 high. The icon column is 18
        // * 5 / 4 = 22 in integer arithmetic, so the text box runs from 23 to 196.
        const auto iconColumn = inner.getHeight() * 5 / 4;
        const auto textBox = inner.withTrimmedLeft(iconColumn).withTrimmedRight(3);
        expectSameGlyphs(drawn.glyphs, glyphsOf(menuFont.withHeight(c.fontHeight), text, textBox,
                                                juce::Justification::centredLeft, 1));
        for (const auto& glyph : drawn.glyphs)
        {
            EXPECT_EQ(glyph.fill.colour.withAlpha(1.0f), juce::Colour(c.textColour));
            EXPECT_NEAR(glyph.fill.colour.getFloatAlpha(), c.opacity, 0.01f);
        }

        // Fills are checked in order: the highlight bar if highlighted, then the tick if ticked,
        // then nothing else.
        std::size_t next = 0;
        if (c.highlighted)
        {
            // Full strength, even for an inactive item.
            ASSERT_GT(drawn.fills.size(), next);
            // Alpha 0x99 in every highlighted case, so the 0.3 dimming of inactive items is not
            // applied to the bar.
            EXPECT_EQ(drawn.fills[next].fill.colour, juce::Colour(0x991111AA));
            EXPECT_TRUE(samePath(drawn.fills[next].path,
                                 [&]
                                 {
                                     juce::Path bar;
                                     bar.addRectangle(inner);
                                     return bar;
                                 }()));
            ++next;
        }

        if (c.ticked)
        {
            ASSERT_GT(drawn.fills.size(), next);
            const auto tick = drawn.fills[next].path.getBounds();
            // For a 20-high item the icon area is {4, 4, 16, 12}. The tick must fit inside it
            // (with 0.01 of slack) and fill it in width or in height.
            const auto iconArea = inner.withWidth(iconColumn).reduced(3).toFloat();
            EXPECT_TRUE(iconArea.expanded(0.01f).contains(tick));
            EXPECT_TRUE(std::abs(tick.getWidth() - iconArea.getWidth()) < 0.01f ||
                        std::abs(tick.getHeight() - iconArea.getHeight()) < 0.01f);
            EXPECT_NEAR(drawn.fills[next].fill.colour.getFloatAlpha(), c.opacity, 0.01f);
            ++next;
        }

        EXPECT_EQ(drawn.fills.size(), next);
    }
}

// A menu's items are as wide as their look-and-feel measures them; drawn at
// that size, the whole text must show, neither cut short nor squeezed. The
// framework's menu face has no Chinese on Windows (zero wide there), so the
// face measured with must be the face drawn with.
TEST(Style, MenuItemsShowTheirWholeTextInTheFaceTheyNeed)
{
    kova7_button panelLook;
    LookAndFeel_Default defaultLook;
    // The typeface name of the embedded menu face tells which face each drawn glyph came from.
    const auto embeddedName =
        embeddedFont(BinaryData::font_Menu_otf, BinaryData::font_Menu_otfSize).getTypefaceName();

    struct Case
    {
        juce::LookAndFeel* look;
        const char* what;
        juce::String text;
        bool chinese;
    };
    const Case cases[] = {
        {&panelLook, "settings menu", "Start at login", false},
        {&panelLook, "settings menu",
         juce::String::fromUTF8("\xe5\xbc\x80\xe6\x9c\xba\xe8\x87\xaa\xe5\x8a\xa8\xe5\x90\xaf\xe5\x8a\xa8"),
         true},
        {&defaultLook, "tray menu", "Show", false},
        {&defaultLook, "tray menu", juce::String::fromUTF8("\xe6\x98\xbe\xe7\xa4\xba"), true},
        {&defaultLook, "tray menu", juce::String::fromUTF8("\xe9\x80\x80\xe5\x87\xba"), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.what) + ": " + c.text);

        // A real menu, laid out by the framework; its window and items are
        // made as it is shown.
        juce::PopupMenu menu;
        menu.setLookAndFeel(c.look);
        menu.addItem(1, c.text);
        // Showing the menu builds its window and item components, which the search below then
        // walks.
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({200, 200, 1, 1}));

        juce::Component* item = nullptr;
        // Recursively visits every component and records each one whose accessibility role is a
        // menu item; the last match found is kept.
        std::function<void(juce::Component&)> find = [&](juce::Component& component)
        {
            if (auto* handler = component.getAccessibilityHandler();
                handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem)
                item = &component;
            for (auto* child : component.getChildren())
                find(*child);
        };
        // The shown menu's window is taken to be the current modal component.
        if (auto* window = juce::Component::getCurrentlyModalComponent())
            find(*window);
        ASSERT_NE(item, nullptr);
        // A matching accessibility title confirms this is the item holding the case's text.
        EXPECT_EQ(item->getAccessibilityHandler()->getTitle(), c.text);

        // Paints the item at the size the framework measured for it, through the recorder.
        const auto drawn = record([&](juce::Graphics& g) { item->paintEntireComponent(g, false); });
        // Closes the menu and runs the loop until no modal component is left, so the next case
        // does not find this menu's item.
        juce::PopupMenu::dismissAllActiveMenus();
        testsupport::runUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });

        // One glyph is expected per non-whitespace character, so "Start at login" expects 14 - 2 =
        // 12 glyphs. A text cut short draws fewer.
        int visible = 0;
        for (auto p = c.text.getCharPointer(); !p.isEmpty(); ++p)
            visible += juce::CharacterFunctions::isWhitespace(*p) ? 0 : 1;
        ASSERT_EQ(static_cast<int>(drawn.glyphs.size()), visible)
            << "the item is " << item->getWidth() << " by " << item->getHeight();
        for (const auto& glyph : drawn.glyphs)
        {
            // A horizontal scale other than 1 would mean the text was squeezed to fit the width.
            EXPECT_FLOAT_EQ(glyph.font.getHorizontalScale(), 1.0f) << "squeezed to fit";
            // Only the cases marked chinese must be drawn in the embedded face; Latin text stays
            // in another face.
            EXPECT_EQ(glyph.font.getTypefaceName() == embeddedName, c.chinese)
                << glyph.font.getTypefaceName();
        }
    }
}

TEST(Style, LabelTextSitsTwentyPixelsDownAndTheBorderChangesOnce)
{
    // Counts the repaints the label asks for.
    struct RepaintCounter final : juce::CachedComponentImage
    {
        explicit RepaintCounter(int& countToUse) : count(countToUse) {}
        void paint(juce::Graphics&) override {}
        bool invalidateAll() override { return ++count, true; }
        bool invalidate(const juce::Rectangle<int>&) override { return ++count, true; }
        void releaseResources() override {}
        int& count;
    };

    kova7_button lnf;
    juce::Label label("Gain", "30");
    label.setJustificationType(juce::Justification::centred);
    label.setColour(juce::Label::textColourId, juce::Colour(0xFFFFA500));
    const auto font = displayFont().withHeight(60.0f);
    label.setFont(font);
    label.setBounds(145, 120, 120, 60);
    label.setBorderSize({3, 6, 2, 7});
    label.setVisible(true);

    int repaints = 0;
    label.setCachedComponentImage(new RepaintCounter(repaints));
    // Whatever installing the counter already counted is discarded, so only requests made from
    // drawLabel are counted.
    repaints = 0;

    const auto first = record([&](juce::Graphics& g) { lnf.drawLabel(g, label); });
    // The first draw sets the top border to 20 and keeps the other sides, and asks for one
    // repaint.
    EXPECT_EQ(label.getBorderSize(), juce::BorderSize<int>(20, 6, 2, 7));
    EXPECT_EQ(repaints, 1);
    // With the border {20, 6, 2, 7}, a 120 by 60 label leaves a text box 120 - 6 - 7 = 107 wide
    // and 60 - 20 - 2 = 38 high, starting at (6, 20).
    expectSameGlyphs(first.glyphs, glyphsOf(font, "30", {6, 20, 107, 38}, juce::Justification::centred, 1,
                                            label.getMinimumHorizontalScale()));
    for (const auto& glyph : first.glyphs)
        EXPECT_EQ(glyph.fill.colour, juce::Colour(0xFFFFA500));

    // A second draw finds the border already in place: no change, no further repaint, and the same
    // glyphs.
    const auto second = record([&](juce::Graphics& g) { lnf.drawLabel(g, label); });
    EXPECT_EQ(label.getBorderSize(), juce::BorderSize<int>(20, 6, 2, 7));
    EXPECT_EQ(repaints, 1);
    expectSameGlyphs(second.glyphs, first.glyphs);

    // Drops the counter while `repaints`, which it refers to, is still in scope.
    label.setCachedComponentImage(nullptr);
}

TEST(Style, KnobIsSmallUpToRadiusTwelveAndRingShapedAbove)
{
    kova7_button lnf;

    struct Case
    {
        int size;
        bool enabled;
        std::vector<juce::uint32> colours; // of the fills, in order; 0 for the gradient
    };
    // At 23 pixels the knob is a single fill: the slider's fill colour at 0.7 alpha, or a
    // half-transparent grey when disabled. At 24 there are three fills (two fixed colours with a
    // gradient between them), and disabling the slider changes none of them.
    for (const auto& c :
         {Case{23, true, {juce::Colours::red.withAlpha(0.7f).getARGB()}}, Case{23, false, {0x80808080}},
          Case{24, true, {0xFF303030, 0, 0xFF9E4C00}}, Case{24, false, {0xFF303030, 0, 0xFF9E4C00}}})
    {
        SCOPED_TRACE(juce::String(c.size) + (c.enabled ? " enabled" : " disabled"));
        juce::Slider slider;
        slider.setColour(juce::Slider::rotarySliderFillColourId, juce::Colours::red);
        slider.setEnabled(c.enabled);

        const auto drawn =
            record([&](juce::Graphics& g)
                   { lnf.drawRotarySlider(g, 0, 0, c.size, c.size, 0.25f, 3.14f, 9.42f, slider); });

        ASSERT_EQ(drawn.fills.size(), c.colours.size());
        for (std::size_t i = 0; i < c.colours.size(); ++i)
        {
            if (c.colours[i] == 0)
                EXPECT_TRUE(drawn.fills[i].fill.isGradient());
            else
                EXPECT_EQ(drawn.fills[i].fill.colour, juce::Colour(c.colours[i]));
        }
    }
}

TEST(Style, GainKnobArcCapsAndShading)
{
    kova7_button lnf;
    juce::Slider slider;

    // The panel's knob: 171 by 176, so radius 86 round (85.5, 88).
    constexpr float cx = 85.5f, cy = 88.0f, r = 86.0f;
    const auto disc = [](juce::Point<float> centre, float radius)
    { return juce::Rectangle<float>(2 * radius, 2 * radius).withCentre(centre); };
    // Angles run clockwise from twelve o'clock. For example, an angle of about π puts the point
    // `distance` straight below the centre, at six o'clock.
    const auto pointOnKnob = [&](float distance, float angle)
    { return juce::Point<float>(cx + distance * std::sin(angle), cy - distance * std::cos(angle)); };

    struct Case
    {
        float position;
        juce::Rectangle<float> arc;
    };
    // At rest only the start cap shows; half way round the arc covers the
    // left half of the band, from six to twelve o'clock.
    const auto startCap = disc({cx, cy + 0.92f * r}, 0.08f * r);
    for (const auto& c : {Case{0.0f, startCap},
                          Case{0.5f, juce::Rectangle<float>(cx - r, cy - r, r, 2 * r).getUnion(startCap)}})
    {
        SCOPED_TRACE(c.position);
        const auto drawn =
            record([&](juce::Graphics& g)
                   { lnf.drawRotarySlider(g, 0, 0, 171, 176, c.position, 3.14f, 9.42f, slider); });
        // Three fills, in this order: the track, the value arc, and the pointer cap.
        ASSERT_EQ(drawn.fills.size(), 3u);

        expectBounds(drawn.fills[0].path, {cx - r, cy - r, 2 * r, 2 * r}, 0.05f, "track");
        expectBounds(drawn.fills[1].path, c.arc, 0.05f, "value arc");
        // The angle runs from 3.14 across the 6.28 span to 9.42. At position 0.5 it is 6.28, which
        // is twelve o'clock.
        const auto angle = 3.14f + c.position * 6.28f;
        expectBounds(drawn.fills[2].path, disc(pointOnKnob(0.93f * r, angle), 0.08f * r), 0.01f,
                     "pointer cap");

        // Centred far right of the knob: brown on its left, amber on its right.
        const auto& shading = *drawn.fills[1].fill.gradient;
        // The reach is 176 * 0.75 + 174 = 306. The gradient is centred at x = 306, right of the
        // 171-wide knob, and reaches x = 0.
        const float reach = 176 * 0.75f + 174;
        EXPECT_TRUE(shading.isRadial);
        EXPECT_EQ(shading.point1, juce::Point<float>(reach, cy));
        EXPECT_EQ(shading.point2, juce::Point<float>(0, cy));
        ASSERT_EQ(shading.getNumColours(), 4);
        // 0.6 of 306 lies about 184 pixels from the centre, near x = 122. The third stop lies half
        // a pixel inside the left end, at x = 0.5, and the last lies at x = 0.
        const double stops[] = {0.0, 0.6, 1.0 - 0.5 / reach, 1.0};
        const juce::uint32 colours[] = {0x00000000, 0xFFFFC600, 0xFF9E4C00, 0xFFD48900};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(shading.getColourPosition(i), stops[i], 1.0e-6) << i;
            EXPECT_EQ(shading.getColour(i), juce::Colour(colours[i])) << i;
        }
    }
}
