// The panel's own layer under its children: the dark body and the drawings.

#include "panel/MainComponent.h"

#include <BinaryData.h>

#include <array>
#include <cmath>

namespace
{
enum Drawing
{
    title,
    gear,
    headset,
    headsetMuted,
    numDrawings
};

struct DrawingSource
{
    const char* data;
    int size;
    juce::Rectangle<int> area;
};

DrawingSource sourceOf(Drawing drawing)
{
    // The gear and the headphones lie exactly under their caption-less buttons.
    const std::array<DrawingSource, numDrawings> sources{{
        {BinaryData::svg_Title_svg, BinaryData::svg_Title_svgSize, {338, 86, 108, 40}},
        {BinaryData::svg_Setting_svg, BinaryData::svg_Setting_svgSize, {414, 55, 17, 15}},
        {BinaryData::svg_Headset_svg, BinaryData::svg_Headset_svgSize, {282, 215, 17, 17}},
        {BinaryData::svg_HeadsetMuted_svg, BinaryData::svg_HeadsetMuted_svgSize, {282, 215, 17, 17}},
    }};
    return sources[static_cast<std::size_t>(drawing)];
}

// Parsing an SVG costs far more than drawing it, and a knob turn repaints
// this layer many times a second: each drawing is parsed and fitted once.
const juce::Drawable& parsed(std::vector<std::unique_ptr<juce::Drawable>>& cache, Drawing drawing)
{
    if (cache.size() < numDrawings)
        cache.resize(numDrawings);

    auto& slot = cache[static_cast<std::size_t>(drawing)];

    if (slot == nullptr)
    {
        const auto source = sourceOf(drawing);
        slot = juce::Drawable::createFromImageData(source.data, static_cast<size_t>(source.size));

        // Something that does not parse draws nothing, and is not tried again.
        if (slot == nullptr)
            slot = std::make_unique<juce::DrawableComposite>();

        slot->setTransformToFit(source.area.toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    return *slot;
}
constexpr std::size_t bodyParts = 7;

void fillBody(juce::Graphics& g, const std::vector<juce::Colour>& colours,
              const std::vector<juce::Rectangle<int>>& ellipses)
{
    // Same opaque colour each time, so the overlaps merge into one shape.
    for (std::size_t i = 0; i < bodyParts; ++i)
    {
        g.setColour(colours[i]);
        g.fillEllipse(ellipses[i].toFloat());
    }
}

// Seven ellipses cost seven passes over the repainted area; a copy of the
// body costs one. The panel's layer is painted onto cleared, transparent
// pixels, where a copy of the body drawn alone is the same pixels as the
// body drawn in place. Only at a scale whose copy lands pixel for pixel.
void paintBody(juce::Graphics& g, MainComponent::PaintedBody& painted,
               const std::vector<juce::Colour>& colours, const std::vector<juce::Rectangle<int>>& ellipses)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto back = 1.0f / scale;
    if (back * scale != 1.0f || scale * 580.0f != std::round(scale * 580.0f) ||
        scale * 300.0f != std::round(scale * 300.0f))
    {
        fillBody(g, colours, ellipses);
        return;
    }

    if (painted.image.isNull() || painted.scale != scale || painted.colours != colours ||
        painted.ellipses != ellipses)
    {
        painted.image = juce::Image(juce::Image::ARGB, juce::roundToInt(580.0f * scale),
                                    juce::roundToInt(300.0f * scale), true, juce::SoftwareImageType());
        juce::Graphics body(painted.image);
        body.addTransform(juce::AffineTransform::scale(scale));
        fillBody(body, colours, ellipses);
        painted.scale = scale;
        painted.colours = colours;
        painted.ellipses = ellipses;
    }

    g.drawImageTransformed(painted.image, juce::AffineTransform::scale(back));
}
} // namespace

void MainComponent::paint(juce::Graphics& g)
{
    if (auto* editor = gainLabel->getCurrentTextEditor())
        editor->setInputFilter(this, false);

    if (bodyEllipses.size() < bodyParts || bodyColours.size() < bodyParts)
        return;

    paintBody(g, paintedBody, bodyColours, bodyEllipses);

    parsed(parsedDrawings, title).draw(g, 1.0f);
    parsed(parsedDrawings, gear).draw(g, 1.0f);
    parsed(parsedDrawings, hpMuteState != 0 ? headsetMuted : headset).draw(g, 1.0f);
}
