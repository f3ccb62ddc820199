#pragma once

#include "shell/Application.h"

#include <functional>
#include <optional>

class MidiPortLayer;
class MainComponent;
class MapWatch;

// The borderless, non-opaque window that holds the panel and takes its
// outline. It has no title bar, so the panel's background drags it.
class NewProjectApplication::MainWindow : public juce::DocumentWindow
{
public:
    // Shown at once, or set up hidden for a start in the tray (the tray's
    // "Show" brings it up).
    explicit MainWindow(const juce::String& name, bool startHidden = false);
    // The same window on other MIDI ports, which must outlive it.
    MainWindow(const juce::String& name, MidiPortLayer& ports);
    ~MainWindow() override;

    void paint(juce::Graphics& g) override;
    void closeButtonPressed() override;
    void visibilityChanged() override;
    void broughtToFront() override;
    void parentHierarchyChanged() override;
    // The frame is invisible anyway; without this the resize corner would
    // make the window 1 px larger than the panel on every side.
    juce::BorderSize<int> getBorderThickness() override { return {}; }

    class DragWindowListener : public juce::MouseListener
    {
    public:
        ~DragWindowListener() override = default;

        void mouseDown(const juce::MouseEvent&) override {}
        void mouseDrag(const juce::MouseEvent& event) override;
        void mouseUp(const juce::MouseEvent& event) override;

        MainWindow* window = nullptr;
        int grabX = 0;
        int grabY = 0;
    };

private:
    void setUp(const std::function<MainComponent*()>& createPanel, bool startHidden = false);
    void putIconOnNativeWindow();

    std::unique_ptr<DragWindowListener> dragListener;
    std::unique_ptr<MapWatch> mapWatch;
    std::optional<juce::Point<int>> placeWhenHidden;
    void* nativeWindowWithIcon = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
};
