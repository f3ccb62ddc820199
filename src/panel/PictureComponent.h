#pragma once

#include "panel/PanelArtwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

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
    void findClearCells();
    void findPieces(int rows);
    // Whether the area (in the painted version's pixels) is see-through.
    bool isClearWithin(juce::Rectangle<int> area) const;

    // The version last painted, kept here so the image cache cannot drop it.
    juce::Image painted;
    float paintedScale = 0.0f;
    // Per cell of the painted version, whether every pixel in it is fully
    // transparent: the frame picture is, over the knob and the read-out.
    static constexpr int cellSize = 8;
    std::vector<bool> clearCells;
    int cellColumns = 0;

    // The painted version cut into rectangles of cells that are not clear,
    // sharing its pixels: at whole-number scales only these are drawn, so
    // the knob ring's empty middle costs nothing either.
    struct Piece
    {
        juce::Image pixels;
        juce::Point<int> at;
    };
    std::vector<Piece> pieces;
};
