#include "panel/PictureComponent.h"

PictureComponent::PictureComponent(const juce::String& name, PanelArtwork::Picture picture)
    : juce::ImageComponent(name), which(picture)
{
    setImage(PanelArtwork::picture(which, PanelArtwork::startupScale()));
}

void PictureComponent::paint(juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (painted.isNull() || scale != paintedScale)
    {
        painted = PanelArtwork::picture(which, scale);
        paintedScale = scale;
    }

    // A rendition fills the component exactly at its scale: no resampling.
    g.setOpacity(1.0f);
    g.drawImage(painted, getLocalBounds().toFloat(), getImagePlacement());
}
