/*
 * Builds the panel. The default constructor uses the system's MIDI ports. The main constructor
 * preloads artwork, creates the listener objects, the background ellipses and the look and feel,
 * and then adds the children, so that each control can be handed its listener and look and feel as
 * it is made. It then sets up accessibility, starts the timer and asks the ports to call tickSoon
 * whenever they may have changed. The destructor reverses the dependencies in order: it detaches
 * the look and feel, clears the port callback, stops the timer and releases the MIDI ports before
 * dropping queued MIDI work.
 */
#include "panel/MainComponent.h"

#include "device/ControlHandlers.h"
#include "device/IncomingMessages.h"
#include "device/SystemMidiPorts.h"
#include "panel/PanelArtwork.h"
#include "panel/PictureComponent.h"
#include "shell/LoginItemThread.h"
#include "shell/LoginItems.h"
#include "shell/Tray.h"
#include "style/kova7_button.h"

#include <BinaryData.h>

namespace
{
// Grey for a source button's caption while off, and orange for the caption while on and for the
// read-out.
const juce::Colour greyText{0xFF808080};
const juce::Colour orange{0xFFFFA500};

juce::Image picture(const char* data, int size)
{
    return PanelArtwork::image(data, size);
}

std::unique_ptr<juce::ImageComponent> makePicture(const juce::String& name, PanelArtwork::Picture which,
                                                  juce::Rectangle<int> bounds)
{
    // Drawn by picture kind rather than from a fixed image, and returned under its ImageComponent
    // base.
    auto component = std::make_unique<PictureComponent>(name, which);
    component->setBounds(bounds);
    return component;
}

std::unique_ptr<juce::ImageButton> makeGlyphButton(const juce::String& name, const juce::Image& image,
                                                   juce::Rectangle<int> bounds)
{
    auto button = std::make_unique<juce::ImageButton>(name);
    const auto clear = juce::Colours::transparentBlack;
    // The same image is used for normal, hover and pressed, with no overlay colour. A hit-test
    // alpha threshold of 0 makes the whole bounds clickable, including transparent pixels.
    button->setImages(true, true, true, image, 1.0f, clear, image, 1.0f, clear, image, 1.0f, clear, 0.0f);
    button->setBounds(bounds);
    return button;
}
} // namespace

// Delegates to the single system instance, which lives until program exit.
MainComponent::MainComponent() : MainComponent(SystemMidiPorts::instance()) {}

MainComponent::MainComponent(MidiPortLayer& ports) : midiPorts(ports)
{
    PanelArtwork::preload();
    // Stored as 1 or 0.
    launchAtLogin = LoginItems::isApplicationRegistered() ? 1 : 0;

    // An icon wherever the desktop has a place for one; without, none.
    tray = std::make_unique<Tray>(*this);

    // Created before createChildren, because each control registers one of these as its listener
    // while it is made.
    sliderHandler = std::make_unique<sliderListener>(this);
    buttonHandler = std::make_unique<btnListener>(this);
    midiCallback = std::make_unique<myCallback>();
    labelHandler = std::make_unique<labelListener>(this);

    // Seven overlapping areas, all in the same dark grey.
    for (const auto& area : {juce::Rectangle<int>{60, 10, 460, 80},
                             {40, 30, 520, 120},
                             {20, 60, 555, 120},
                             {10, 90, 570, 120},
                             {15, 120, 560, 120},
                             {20, 150, 540, 120},
                             {60, 180, 480, 100}})
    {
        bodyColours.push_back(juce::Colour{0xFF1D1D1D});
        bodyEllipses.push_back(area);
    }

    // Added first, so it sits at the bottom of the stacking order.
    backgroundImage = std::make_unique<PictureComponent>(juce::String(), PanelArtwork::Picture::background);
    setSize(panelWidth, panelHeight);
    backgroundImage->setBounds(0, 0, panelWidth, panelHeight);
    addAndMakeVisible(*backgroundImage);

    // Must exist before createChildren, which hands it to the controls.
    customLookAndFeel = std::make_unique<kova7_button>();

    createChildren();
    makeAccessible();

    startTimer(timerIntervalMs);
    // The SafePointer turns a call that arrives after the panel is deleted into a no-op.
    midiPorts.setChangeCallback(
        [safe = juce::Component::SafePointer<MainComponent>(this)]
        {
            if (safe != nullptr)
                safe->tickSoon();
        });
}

void MainComponent::createChildren()
{
    // The order of adding, with the always-on-top flags, is the stacking order.
    auto sourceButton =
        [this](const juce::String& name, const juce::String& caption, juce::Rectangle<int> bounds)
    {
        auto button = std::make_unique<StateButton>(name);
        button->setButtonText(caption);
        button->setColour(juce::TextButton::textColourOffId, greyText);
        button->setColour(juce::TextButton::textColourOnId, orange);
        button->setLookAndFeel(customLookAndFeel.get());
        button->addListener(buttonHandler.get());
        button->setBounds(bounds);
        addAndMakeVisible(*button);
        return button;
    };

    // The names and captions cross on purpose: the device goes by the name.
    lineInButton = sourceButton("line in", "INST", {340, 145, 96, 30});
    // The component named "inst" is captioned LINE, and "line in" is captioned INST.
    instButton = sourceButton("inst", "LINE", {340, 185, 96, 30});

    knobImage = makePicture({}, PanelArtwork::Picture::knobRing, {115, 61, 181, 181});
    addAndMakeVisible(*knobImage);

    gainSlider = std::make_unique<juce::Slider>("input1/2");
    gainSlider->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    // The angles run from about pi to 3 pi, a full turn that starts and ends at the bottom of the
    // knob. With true, a drag stops at either end instead of wrapping around.
    gainSlider->setRotaryParameters(3.14f, 9.42f, true);
    gainSlider->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    // That gives 261 positions. The top value, 26.0, travels to the device as 260, which is 2 ×
    // 128 + 4.
    gainSlider->setRange(0.0, 26.0, 0.1);
    gainSlider->setLookAndFeel(customLookAndFeel.get());
    gainSlider->addListener(sliderHandler.get());
    gainSlider->setBounds(120, 64, 171, 176);
    addAndMakeVisible(*gainSlider);

    gainLabel = std::make_unique<juce::Label>("Gain", juce::String());
    gainLabel->setJustificationType(juce::Justification::centred);
    gainLabel->setText("30", juce::dontSendNotification);
    // A double click opens the editor and a single click does not. Losing focus keeps the typed
    // text rather than discarding it.
    gainLabel->setEditable(false, true, false);
    gainLabel->setColour(juce::Label::backgroundWhenEditingColourId, juce::Colours::white);
    gainLabel->setColour(juce::Label::textColourId, orange);
    gainLabel->setFont(juce::Font(PanelArtwork::displayTypeface()).withHeight(60.0f));
    gainLabel->setLookAndFeel(customLookAndFeel.get());
    gainLabel->addListener(labelHandler.get());
    gainLabel->setBounds(145, 120, 120, 60);
    addAndMakeVisible(*gainLabel);
    // Raised after the label was added, so the knob stays above the read-out.
    gainSlider->setAlwaysOnTop(true);

    sliderButton = std::make_unique<juce::TextButton>();
    sliderButton->setComponentID("SliderButton");
    sliderButton->setButtonText({});
    sliderButton->setLookAndFeel(customLookAndFeel.get());
    // Mouse events on this button also reach the panel's own handlers, so a double click on the
    // read-out's centre opens the gain editor.
    sliderButton->addMouseListener(this, true);
    sliderButton->setBounds(185, 120, 40, 60);
    sliderButton->setAlwaysOnTop(true);
    addAndMakeVisible(*sliderButton);

    hpMuteButton = std::make_unique<StateButton>();
    hpMuteButton->setComponentID("btn_HPMute");
    hpMuteButton->setName("btn_HPMute");
    hpMuteButton->setButtonText({});
    hpMuteButton->setLookAndFeel(customLookAndFeel.get());
    // Listeners are told most recently added first: buttonHandler flips the
    // toggle and talks to the device, then this component stores the state.
    hpMuteButton->addListener(this);
    hpMuteButton->addListener(buttonHandler.get());
    hpMuteButton->setBounds(282, 215, 17, 17);
    hpMuteButton->setAlwaysOnTop(true);
    addAndMakeVisible(*hpMuteButton);

    disconnectOverlay =
        makePicture("img_Banner_DisconnectGrey", PanelArtwork::Picture::disconnectGrey, {30, 34, 527, 232});
    // A veil drawn at 60 % opacity over the controls while no device is connected.
    disconnectOverlay->setAlpha(0.6f);
    addAndMakeVisible(*disconnectOverlay);
    // The veil is raised after the knob, the read-out's button and the mute button, so it covers
    // them. Controls raised later stay clickable; isReachable compares against this same order.
    disconnectOverlay->setAlwaysOnTop(true);

    disconnectBanner =
        makePicture("img_Banner_Disconnect", PanelArtwork::Picture::disconnectBanner, {140, 140, 274, 30});
    addAndMakeVisible(*disconnectBanner);
    disconnectBanner->setAlwaysOnTop(true);

    // Added after the veil and raised, so closing still works while no device is connected.
    closeButton = makeGlyphButton("close", picture(BinaryData::btn_Close_png, BinaryData::btn_Close_pngSize),
                                  {458, 55, 17, 15});
    closeButton->addListener(buttonHandler.get());
    closeButton->setAlwaysOnTop(true);
    addAndMakeVisible(*closeButton);

    minButton = makeGlyphButton("min", picture(BinaryData::btn_Min_png, BinaryData::btn_Min_pngSize),
                                {436, 60, 17, 15});
    minButton->addListener(buttonHandler.get());
    minButton->setAlwaysOnTop(true);
    addAndMakeVisible(*minButton);

    settingButton = std::make_unique<juce::TextButton>();
    settingButton->setComponentID("btn_Setting");
    settingButton->setButtonText({});
    settingButton->setLookAndFeel(customLookAndFeel.get());
    settingButton->addListener(this);
    settingButton->setBounds(414, 55, 17, 15);
    settingButton->setAlwaysOnTop(true);
    addAndMakeVisible(*settingButton);
}

MainComponent::~MainComponent()
{
    // These seven controls were given customLookAndFeel. It is declared after them and so
    // destroyed before them, so each must drop its pointer first.
    for (auto* child : std::initializer_list<juce::Component*>{
             lineInButton.get(), instButton.get(), gainSlider.get(), gainLabel.get(), sliderButton.get(),
             hpMuteButton.get(), settingButton.get()})
        child->setLookAndFeel(nullptr);

    // Cleared before the timer stops, so a late port change cannot schedule another tick.
    midiPorts.setChangeCallback(nullptr);
    stopTimer();

    // Releasing the input waits for a callback in progress; after that nothing
    // can reach the callback, so what it queued can be dropped.
    midiInput.reset();
    midiOutput.reset();
    midiCallback->cancelPending();

    // The rest goes in the reverse of declaration order, as members do.
}

void MainComponent::mouseDoubleClick(const juce::MouseEvent&)
{
    // Reached through the read-out button's forwarded mouse events.
    gainLabel->showEditor();
}

// The layout is fixed; every child gets its bounds once, in createChildren.
void MainComponent::resized() {}

juce::String MainComponent::filterNewText(juce::TextEditor&, const juce::String& newInput)
{
    // Keeps only digits and dots in their typed order, so "12,5 dB" becomes "125".
    return newInput.retainCharacters("0123456789.");
}
