#pragma once

#include "panel/PanelArtwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

// One of the large pictures. Each paint takes the version made for the scale
// it is painted at, so at desktop scales from 1 to 2 the picture is copied
// pixel for pixel instead of shrunk from the full-size original. getImage()
// is the version for the scale the program started at.
class PictureComponent final : public juce::ImageComponent
{
public:
    PictureComponent(const juce::String& name, PanelArtwork::Picture picture);

    void paint(juce::Graphics& g) override;

private:
    PanelArtwork::Picture which;
    // The version last painted, kept here so the image cache cannot drop it.
    juce::Image painted;
    float paintedScale = 0.0f;
};
