#include "panel/PictureComponent.h"

#include <cmath>

PictureComponent::PictureComponent(const juce::String& name, PanelArtwork::Picture picture)
    : juce::ImageComponent(name), which(picture), paintedScale(PanelArtwork::startupScale())
{
    painted = PanelArtwork::picture(which, paintedScale);
    setImage(painted);
}

void PictureComponent::paint(juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (painted.isNull() || scale != paintedScale)
    {
        painted = PanelArtwork::picture(which, scale);
        paintedScale = scale;
    }

    g.setOpacity(1.0f);
    const auto fits = [&](int pixels, int size) { return std::abs(pixels - size * scale) < 1.0f; };
    if (!fits(painted.getWidth(), getWidth()) || !fits(painted.getHeight(), getHeight()))
    {
        // The original above scale 2, shrunk by the framework.
        g.drawImage(painted, getLocalBounds().toFloat(), getImagePlacement());
        return;
    }

    // Made for this size at this scale: copied pixel for pixel from a device
    // pixel's corner. Where the place falls between device pixels (115 at
    // 1.25), the nearest corner; the framework would blur it over two.
    const auto place = getTopLevelComponent()->getLocalPoint(this, juce::Point<float>()) * scale;
    const auto nudge = (place.roundToInt().toFloat() - place) / scale;
    g.drawImageTransformed(painted, juce::AffineTransform::scale(1.0f / scale).translated(nudge));
}
