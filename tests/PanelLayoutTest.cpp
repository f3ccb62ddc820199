// The panel as constructed: its children, their stacking, and how clicks
// reach them.

#include "PanelRig.h"
#include "panel/PanelArtwork.h"

#include "shell/MainWindow.h"
#include "shell/Tray.h"

using testsupport::PanelRig;

namespace
{
// One expected child of the panel: the component, its name and component ID, its bounds in panel
// coordinates and whether it is always on top; each field is checked against the live component.
struct Child
{
    juce::Component* component;
    const char* name;
    const char* id;
    juce::Rectangle<int> bounds;
    bool alwaysOnTop;
};

// Back to front.
std::vector<Child> expectedStack(MainComponent& p)
{
    // Index 0 is the backmost child, since the test compares this list position by position with
    // the panel's child list: the five children that are not always on top come first, the eight
    // always-on-top ones after them.
    return {{p.backgroundImage.get(), "", "", {0, 0, 580, 300}, false},
            {p.lineInButton.get(), "line in", "", {340, 145, 96, 30}, false},
            {p.instButton.get(), "inst", "", {340, 185, 96, 30}, false},
            {p.knobImage.get(), "", "", {115, 61, 181, 181}, false},
            {p.gainLabel.get(), "Gain", "", {145, 120, 120, 60}, false},
            {p.gainSlider.get(), "input1/2", "", {120, 64, 171, 176}, true},
            {p.sliderButton.get(), "", "SliderButton", {185, 120, 40, 60}, true},
            {p.hpMuteButton.get(), "btn_HPMute", "btn_HPMute", {282, 215, 17, 17}, true},
            {p.disconnectOverlay.get(), "img_Banner_DisconnectGrey", "", {30, 34, 527, 232}, true},
            {p.disconnectBanner.get(), "img_Banner_Disconnect", "", {140, 140, 274, 30}, true},
            {p.closeButton.get(), "close", "", {458, 55, 17, 15}, true},
            {p.minButton.get(), "min", "", {436, 60, 17, 15}, true},
            {p.settingButton.get(), "", "btn_Setting", {414, 55, 17, 15}, true}};
}

// The centre in the parent's coordinates, which is what the panel's getComponentAt takes and what
// localPointToGlobal on the panel turns into a screen point.
juce::Point<int> centreOf(const juce::Component& c)
{
    return c.getBounds().getCentre();
}
} // namespace

TEST(PanelLayout, ChildrenStackAndSitAsLaidOut)
{
    PanelRig rig(false);
    auto& panel = *rig.panel;
    EXPECT_EQ(panel.getWidth(), 580);
    EXPECT_EQ(panel.getHeight(), 300);

    // The tray icon is a child only where the platform keeps it one; the
    // rest is exactly this list, in this order.
    std::vector<juce::Component*> children;
    // Children are gathered in the panel's own order, back to front, leaving out the tray icon so
    // that the count can match the thirteen listed.
    for (auto* child : panel.getChildren())
        if (child != static_cast<juce::Component*>(panel.tray->xembedIcon()))
            children.push_back(child);

    const auto expected = expectedStack(panel);
    // Stops the test here, so that children[i] below never reads past the end.
    ASSERT_EQ(children.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        // Name and ID are joined without a separator, so the mute button's failures read "7
        // btn_HPMutebtn_HPMute".
        SCOPED_TRACE(std::to_string(i) + " " + e.name + e.id);
        EXPECT_EQ(children[i], e.component);
        EXPECT_EQ(e.component->getName(), e.name);
        EXPECT_EQ(e.component->getComponentID(), e.id);
        EXPECT_EQ(e.component->getBounds(), e.bounds);
        EXPECT_EQ(e.component->isAlwaysOnTop(), e.alwaysOnTop);
        EXPECT_TRUE(e.component->isVisible());
    }
}

TEST(PanelLayout, ControlsStartAsTheDeviceFaceBeforeAnyDeviceSpeaks)
{
    PanelRig rig(false);
    auto& p = *rig.panel;
    EXPECT_EQ(p.lineInButton->getButtonText(), "INST");
    EXPECT_EQ(p.instButton->getButtonText(), "LINE");
    EXPECT_EQ(p.lineInButton->findColour(juce::TextButton::textColourOffId), juce::Colour(0xFF808080));
    EXPECT_EQ(p.instButton->findColour(juce::TextButton::textColourOnId), juce::Colour(0xFFFFA500));
    EXPECT_FALSE(p.lineInButton->getClickingTogglesState());

    auto& knob = *p.gainSlider;
    EXPECT_EQ(knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_FLOAT_EQ(knob.getRotaryParameters().startAngleRadians, 3.14f);
    // 9.42 minus 3.14 is 6.28, so the knob sweeps about one full turn between its stops.
    EXPECT_FLOAT_EQ(knob.getRotaryParameters().endAngleRadians, 9.42f);
    EXPECT_TRUE(knob.getRotaryParameters().stopAtEnd);
    EXPECT_EQ(knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_DOUBLE_EQ(knob.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ(knob.getMaximum(), 26.0);
    // From 0 to 26 in steps of 0.1, the knob has 261 positions.
    EXPECT_DOUBLE_EQ(knob.getInterval(), 0.1);
    EXPECT_DOUBLE_EQ(knob.getValue(), 0.0);

    // The read-out says 30 although the knob ends at 26.
    EXPECT_EQ(p.gainLabel->getText(), "30");
    EXPECT_FLOAT_EQ(p.gainLabel->getFont().getHeight(), 60.0f);
    EXPECT_EQ(p.gainLabel->findColour(juce::Label::textColourId), juce::Colour(0xFFFFA500));
    EXPECT_FALSE(p.gainLabel->isEditableOnSingleClick());
    EXPECT_TRUE(p.gainLabel->isEditableOnDoubleClick());

    EXPECT_FLOAT_EQ(p.disconnectOverlay->getAlpha(), 0.6f);
    EXPECT_FALSE(p.instButton->getToggleState() || p.lineInButton->getToggleState() ||
                 p.hpMuteButton->getToggleState());
    EXPECT_EQ(p.lastDeviceCount, -1);

    // Every picture holds the version for the display's scale, and each
    // rendition is made for exactly its component's size at its scale.
    for (auto* image :
         {p.backgroundImage.get(), p.knobImage.get(), p.disconnectOverlay.get(), p.disconnectBanner.get()})
        EXPECT_TRUE(image->getImage().isValid());
    const std::pair<PanelArtwork::Picture, juce::Component*> pictures[]{
        {PanelArtwork::Picture::background, p.backgroundImage.get()},
        {PanelArtwork::Picture::knobRing, p.knobImage.get()},
        {PanelArtwork::Picture::disconnectGrey, p.disconnectOverlay.get()},
        {PanelArtwork::Picture::disconnectBanner, p.disconnectBanner.get()}};
    // Each rendition is its component's size times the scale: the knob's 181 by 181 becomes 362 by
    // 362 at scale 2.
    for (const auto& [which, component] : pictures)
        for (const int scale : {1, 2})
            EXPECT_EQ(PanelArtwork::picture(which, static_cast<float>(scale)).getBounds(),
                      component->getLocalBounds() * scale)
                << component->getName() << " at " << scale;
    // Above 2 the original, at full size.
    EXPECT_EQ(PanelArtwork::picture(PanelArtwork::Picture::background, 3.0f).getWidth(), 2952);
    EXPECT_EQ(PanelArtwork::picture(PanelArtwork::Picture::knobRing, 2.5f).getHeight(), 856);
}

TEST(PanelLayout, GainEditorKeepsDigitsAndFullStops)
{
    PanelRig rig(false);
    juce::TextEditor editor;
    // The panel filters text for a fresh editor that is not on screen: digits and full stops stay
    // and everything else goes, so "-3" keeps "3", " 4 " keeps "4", and "1.2.3" passes whole
    // because the number of stops is not checked.
    for (const auto& [typed, kept] : std::vector<std::pair<const char*, const char*>>{
             {"12.5", "12.5"}, {"1a2", "12"}, {"abc", ""}, {"-3", "3"}, {"1.2.3", "1.2.3"}, {" 4 ", "4"}})
        EXPECT_EQ(rig.panel->filterNewText(editor, typed), kept) << typed;
}

TEST(PanelLayout, TheVeilTakesClicksExceptForTheShellButtons)
{
    PanelRig rig(false);
    auto& p = *rig.panel;
    p.setVisible(true);
    // The child the panel reports at a control's centre, with always-on-top order and visibility
    // taken into account.
    const auto at = [&p](const juce::Component& c) { return p.getComponentAt(centreOf(c)); };

    for (juce::Component* control : std::initializer_list<juce::Component*>{
             p.gainSlider.get(), p.sliderButton.get(), p.hpMuteButton.get(), p.lineInButton.get(),
             p.instButton.get()})
    {
        // The caption lies over the middle of the veil.
        const auto* taker = at(*control);
        // Either veil part counts: the slider button's centre (205, 150) lies inside the banner's
        // 140 to 414 by 140 to 170, and the banner lies over the grey overlay.
        EXPECT_TRUE(taker == p.disconnectOverlay.get() || taker == p.disconnectBanner.get())
            << control->getName();
    }
    // The shell buttons come after the veil in the stack, so they keep their clicks: the close
    // button's centre (466, 62) lies inside the overlay's 30 to 557 by 34 to 266 yet still
    // resolves to the button.
    for (juce::Component* shell : std::initializer_list<juce::Component*>{
             p.closeButton.get(), p.minButton.get(), p.settingButton.get()})
        EXPECT_EQ(at(*shell), shell) << shell->getName();

    // With the veil gone the controls get their clicks; the read-out lies
    // under the knob, the centre button over it.
    p.disconnectOverlay->setVisible(false);
    p.disconnectBanner->setVisible(false);
    EXPECT_EQ(at(*p.sliderButton), p.sliderButton.get());
    // (150, 125) lies inside both the read-out and the knob; the knob is always on top and the
    // read-out is not, so the knob takes it.
    EXPECT_EQ(p.getComponentAt(juce::Point<int>{150, 125}), p.gainSlider.get());
    EXPECT_EQ(at(*p.hpMuteButton), p.hpMuteButton.get());
    EXPECT_EQ(at(*p.instButton), p.instButton.get());
    // A bare point of the panel belongs to the frame picture, which drags the window.
    EXPECT_EQ(p.getComponentAt(juce::Point<int>{20, 150}), p.backgroundImage.get());
}

TEST(PanelLayout, OnlyADoubleClickOnTheCentreButtonOpensTheGainEditor)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "the clicks come from xdotool, a program of the X server's machine that a Windows "
                    "program cannot start; the program tests under Wine click the real panel with it";
#endif
    PanelRig rig(false);
    auto& p = *rig.panel;
    p.disconnectOverlay->setVisible(false);
    p.disconnectBanner->setVisible(false);
    rig.showOnDesktop();
    // Gives the window time to appear on screen before xdotool acts on it.
    testsupport::runFor(200);

    // xdotool works in screen coordinates, so the button's centre is moved out of panel
    // coordinates.
    const auto centre = p.localPointToGlobal(centreOf(*p.sliderButton));
    const auto xdotool = [&](const juce::String& action)
    {
        const auto command =
            "xdotool mousemove " + juce::String(centre.x) + " " + juce::String(centre.y) + " " + action;
        // An ASSERT inside this lambda returns only from the lambda, so a failed command still
        // lets the checks that follow run.
        ASSERT_EQ(std::system(command.toRawUTF8()), 0);
        testsupport::runFor(400);
    };

    xdotool("click 1");
    EXPECT_FALSE(p.gainLabel->isBeingEdited());
    // A press, a 30-pixel move up and a release on the centre button must neither open the editor
    // nor turn the knob beneath it.
    xdotool("mousedown 1 mousemove_relative 0 -30 mouseup 1");
    EXPECT_FALSE(p.gainLabel->isBeingEdited());
    EXPECT_DOUBLE_EQ(p.gainSlider->getValue(), 0.0);

    // Two clicks 80 ms apart make the double click that opens the editor.
    xdotool("click --repeat 2 --delay 80 1");
    EXPECT_TRUE(p.gainLabel->isBeingEdited());
    p.gainLabel->hideEditor(true);
}

TEST(DragWindow, MovesFromTheMouseDownPointWithAGrabPointRecordedOncePerDrag)
{
    NewProjectApplication::MainWindow window("Q5 Control Panel");
    // Driven directly, without a mouse-down; only its window pointer is set.
    NewProjectApplication::MainWindow::DragWindowListener drag;
    drag.window = &window;

    // An event component off the desktop: its screen position is its own.
    juce::Component picture;
    // Off the desktop, so the screen origin is (7, 9) and a press at (10, 20) grabs at (17, 29).
    picture.setBounds(7, 9, 100, 100);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto event = [&](juce::Point<float> down, juce::Point<float> now)
    {
        const auto t = juce::Time::getCurrentTime();
        return juce::MouseEvent(source, now, {}, 1.0f, 0, 0, 0, 0, &picture, &picture, t, down, t, 1, true);
    };

    struct Step
    {
        juce::Point<float> down, now;
        int grabX, grabY;
        juce::Point<int> windowAt;
    };
    // window = down on screen + distance - grab; the grab point stays that of
    // the drag's first event, and fractions round before they are added.
    for (const auto& step :
         {Step{{10, 20}, {15, 26}, 17, 29, {5, 6}}, Step{{10, 20}, {300.4f, 200.6f}, 17, 29, {290, 181}},
          Step{{40, 50}, {45, 56}, 17, 29, {35, 36}}})
    {
        // Step 1 moves by (5, 6), so 17 + 5 - 17 and 29 + 6 - 29 give (5, 6). Step 2 moves by
        // (290.4, 180.6), which rounds to (290, 181). In step 3 the press is at screen (47, 59)
        // but the grab stays (17, 29), so 47 + 5 - 17 and 59 + 6 - 29 give (35, 36).
        drag.mouseDrag(event(step.down, step.now));
        EXPECT_EQ(drag.grabX, step.grabX);
        EXPECT_EQ(drag.grabY, step.grabY);
        EXPECT_EQ(window.getPosition(), step.windowAt);
        // Dragging moves the window and never resizes it.
        EXPECT_EQ(window.getWidth(), 580);
        EXPECT_EQ(window.getHeight(), 300);
    }

    drag.mouseUp(event({40, 50}, {45, 56}));
    // The release clears the grab point, so the next drag records its own.
    EXPECT_EQ(drag.grabX, 0);
    EXPECT_EQ(drag.grabY, 0);

    // A grab at the component's origin looks like no grab and is recorded
    // again at every event; the window still follows the mouse.
    picture.setTopLeftPosition(0, 0);
    for (const auto& now : {juce::Point<float>{30, 40}, juce::Point<float>{60, 70}})
    {
        // With the press at (0, 0) on a component at the origin, the grab is (0, 0) and the window
        // lands on the rounded mouse point, such as (30, 40).
        drag.mouseDrag(event({0, 0}, now));
        EXPECT_EQ(drag.grabX, 0);
        EXPECT_EQ(window.getPosition(), now.roundToInt());
    }
}
