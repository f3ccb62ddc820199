#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The main window's look: no background, border, frame or resize corner, so
// only the panel's own pixels reach the screen. Nothing is drawn at all: a
// fill in a see-through colour would change no pixel, yet the window's
// outline filled so cost a tenth of every knob turn's repaint.
class LookAndFeel_WindowShape : public juce::LookAndFeel_V2
{
public:
    ~LookAndFeel_WindowShape() override = default;

    void drawCornerResizer(juce::Graphics&, int, int, bool, bool) override {}
    void drawResizableFrame(juce::Graphics&, int, int, const juce::BorderSize<int>&) override {}
    void fillResizableWindowBackground(juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                       juce::ResizableWindow&) override
    {
    }
    void drawResizableWindowBorder(juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                   juce::ResizableWindow&) override
    {
    }
};
