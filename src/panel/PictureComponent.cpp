#include "panel/PictureComponent.h"

#include <algorithm>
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

    // One blit per piece, each pixel still blended once: at whole-number
    // scales the picture sits on the device's pixel grid. A clip cut to the
    // pieces instead would cost more than it saves: the framework intersects
    // the blit's area with every gap in such a clip, line by line.
    if (scale == std::floor(scale))
    {
        const auto clip = (g.getClipBounds() * static_cast<int>(scale));
        for (const auto& piece : pieces)
            if (clip.intersects(piece.pixels.getBounds() + piece.at))
                g.drawImageTransformed(
                    piece.pixels,
                    juce::AffineTransform::translation(piece.at.toFloat()).scaled(1.0f / scale));
        return;
    }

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
    clearCells.assign(static_cast<std::size_t>(cellColumns * rows), painted.hasAlphaChannel());
    if (painted.hasAlphaChannel())
    {
        const juce::Image::BitmapData pixels(painted, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < painted.getHeight(); ++y)
            for (int x = 0; x < painted.getWidth(); ++x)
                if (pixels.getPixelColour(x, y).getAlpha() != 0)
                    clearCells[static_cast<std::size_t>((y / cellSize) * cellColumns + x / cellSize)] = false;
    }
    findPieces(rows);
}

void PictureComponent::findPieces(int rows)
{
    // Runs of cells that are not clear, row by row; a run the row below
    // repeats exactly grows downwards instead of starting a piece.
    std::vector<juce::Rectangle<int>> runs, open;
    for (int row = 0; row < rows; ++row)
    {
        std::vector<juce::Rectangle<int>> thisRow;
        for (int column = 0; column < cellColumns;)
        {
            if (clearCells[static_cast<std::size_t>(row * cellColumns + column)])
            {
                ++column;
                continue;
            }
            auto end = column + 1;
            while (end < cellColumns && !clearCells[static_cast<std::size_t>(row * cellColumns + end)])
                ++end;
            thisRow.push_back({column, row, end - column, 1});
            column = end;
        }
        std::vector<juce::Rectangle<int>> stillOpen;
        for (auto run : thisRow)
        {
            const auto above = std::find_if(
                open.begin(), open.end(),
                [&](const auto& r) { return r.getX() == run.getX() && r.getWidth() == run.getWidth(); });
            if (above != open.end())
            {
                run = above->withBottom(run.getBottom());
                open.erase(above);
            }
            stillOpen.push_back(run);
        }
        runs.insert(runs.end(), open.begin(), open.end());
        open = std::move(stillOpen);
    }
    runs.insert(runs.end(), open.begin(), open.end());

    pieces.clear();
    for (const auto& run : runs)
    {
        const auto area = (run * cellSize).getIntersection(painted.getBounds());
        pieces.push_back({painted.getClippedImage(area), area.getPosition()});
    }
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
