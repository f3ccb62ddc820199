#include "panel/PictureComponent.h"

#include <cmath>

PictureComponent::PictureComponent(const juce::String& name, PanelArtwork::Picture picture)
    : juce::ImageComponent(name), which(picture), paintedScale(PanelArtwork::startupScale())
{
    painted = PanelArtwork::picture(which, paintedScale);
    setImage(painted);
    findClearCells();
}

void PictureComponent::paint(juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (painted.isNull() || scale != paintedScale)
    {
        painted = PanelArtwork::picture(which, scale);
        paintedScale = scale;
        findClearCells();
    }

    g.setOpacity(1.0f);
    const auto fits = [&](int pixels, int size) { return std::abs(pixels - size * scale) < 1.0f; };
    if (!fits(painted.getWidth(), getWidth()) || !fits(painted.getHeight(), getHeight()))
    {
        // The original above scale 2, shrunk by the framework.
        g.drawImage(painted, getLocalBounds().toFloat(), getImagePlacement());
        return;
    }

    // Blending a transparent pixel changes nothing: a repaint of the knob
    // alone need not go over the frame picture's empty middle. The picture
    // may sit up to a device pixel off the component's grid (below).
    if (isClearWithin((g.getClipBounds().toFloat() * scale).getSmallestIntegerContainer().expanded(1)))
        return;

    // Made for this size at this scale: copied pixel for pixel from a device
    // pixel's corner. Where the place falls between device pixels (115 at
    // 1.25), the nearest corner; the framework would blur it over two.
    const auto place = getTopLevelComponent()->getLocalPoint(this, juce::Point<float>()) * scale;
    const auto nudge = (place.roundToInt().toFloat() - place) / scale;
    g.drawImageTransformed(painted, juce::AffineTransform::scale(1.0f / scale).translated(nudge));
}

void PictureComponent::findClearCells()
{
    cellColumns = (painted.getWidth() + cellSize - 1) / cellSize;
    const auto rows = (painted.getHeight() + cellSize - 1) / cellSize;
    clearCells.assign(static_cast<std::size_t>(cellColumns * rows), true);
    if (!painted.hasAlphaChannel())
    {
        clearCells.assign(clearCells.size(), false);
        return;
    }

    const juce::Image::BitmapData pixels(painted, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < painted.getHeight(); ++y)
        for (int x = 0; x < painted.getWidth(); ++x)
            if (pixels.getPixelColour(x, y).getAlpha() != 0)
                clearCells[static_cast<std::size_t>((y / cellSize) * cellColumns + x / cellSize)] = false;
}

bool PictureComponent::isClearWithin(juce::Rectangle<int> area) const
{
    area = area.getIntersection(painted.getBounds());
    if (area.isEmpty() || cellColumns == 0)
        return area.isEmpty();

    for (int row = area.getY() / cellSize; row <= (area.getBottom() - 1) / cellSize; ++row)
        for (int column = area.getX() / cellSize; column <= (area.getRight() - 1) / cellSize; ++column)
            if (!clearCells[static_cast<std::size_t>(row * cellColumns + column)])
                return false;
    return true;
}
