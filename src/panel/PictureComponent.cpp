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
        findClearCells();
    }

    // Blending a transparent pixel changes nothing: a repaint of the knob
    // alone need not go over the frame picture's empty middle.
    // Only where the version lies on the component's pixels one to one.
    const auto exact = painted.getWidth() == juce::roundToInt(static_cast<float>(getWidth()) * scale) &&
                       painted.getHeight() == juce::roundToInt(static_cast<float>(getHeight()) * scale);
    if (exact && isClearWithin((g.getClipBounds().toFloat() * scale).getSmallestIntegerContainer()))
        return;

    // A rendition fills the component exactly at its scale: no resampling.
    g.setOpacity(1.0f);
    g.drawImage(painted, getLocalBounds().toFloat(), getImagePlacement());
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
