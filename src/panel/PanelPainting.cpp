// The panel's own layer under its children: the dark body and the drawings.

#include "panel/MainComponent.h"

#include <BinaryData.h>

#include <algorithm>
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

// Whether every pixel of the area lies wholly inside one of the ellipses, so
// that filling them would leave exactly their colour there. Checked in strips
// one unit high against each ellipse shrunk by a margin, which takes in the
// outline's flattening into lines and a pixel's own width.
bool liesDeepInsideTheBody(const juce::Rectangle<int>* ellipses, std::size_t count, juce::Rectangle<int> area,
                           float pixelsPerUnit)
{
    const auto margin = 3.0f * juce::jmax(1.0f, 1.0f / pixelsPerUnit);
    juce::Array<juce::Range<float>> spans;

    for (auto top = area.getY(); top < area.getBottom(); ++top)
    {
        const auto y0 = static_cast<float>(top);
        const auto y1 = static_cast<float>(top + 1);
        spans.clearQuick();

        for (std::size_t i = 0; i < count; ++i)
        {
            const auto& e = ellipses[i];
            const auto a = static_cast<float>(e.getWidth()) * 0.5f - margin;
            const auto b = static_cast<float>(e.getHeight()) * 0.5f - margin;
            const auto centre = e.toFloat().getCentre();
            const auto reach = juce::jmax(std::abs(y0 - centre.y), std::abs(y1 - centre.y));
            if (a <= 0.0f || b <= 0.0f || reach >= b)
                continue;

            const auto halfWidth = a * std::sqrt(1.0f - (reach / b) * (reach / b));
            spans.add({centre.x - halfWidth, centre.x + halfWidth});
        }

        // The spans, joined from the area's left edge, must reach its right.
        auto covered = static_cast<float>(area.getX());
        for (bool grew = true; grew && covered < static_cast<float>(area.getRight());)
        {
            grew = false;
            for (const auto& span : spans)
                if (span.getStart() <= covered && span.getEnd() > covered)
                {
                    covered = span.getEnd();
                    grew = true;
                }
        }

        if (covered < static_cast<float>(area.getRight()))
            return false;
    }

    return true;
}
} // namespace

void MainComponent::paint(juce::Graphics& g)
{
    if (auto* editor = gainLabel->getCurrentTextEditor())
        editor->setInputFilter(this, false);

    constexpr std::size_t bodyParts = 7;

    if (bodyEllipses.size() < bodyParts || bodyColours.size() < bodyParts)
        return;

    // A knob turn repaints an area deep inside the body, where the seven
    // ellipses of one opaque colour leave nothing but that colour: filled as
    // such, at a fraction of the cost of their outlines.
    const auto clip = g.getClipBounds();
    const auto oneOpaqueColour =
        bodyColours[0].isOpaque() && std::all_of(bodyColours.begin(), bodyColours.begin() + bodyParts,
                                                 [&](auto c) { return c == bodyColours[0]; });
    if (oneOpaqueColour && liesDeepInsideTheBody(bodyEllipses.data(), bodyParts, clip,
                                                 g.getInternalContext().getPhysicalPixelScaleFactor()))
    {
        g.setColour(bodyColours[0]);
        g.fillRect(clip);
    }
    else if (oneOpaqueColour)
    {
        // One shape: filled one by one, the ellipses' edges would blend the
        // colour over itself where they cross inside the body, a level or two
        // darker, and differently for each clip.
        juce::Path body;
        for (std::size_t i = 0; i < bodyParts; ++i)
            body.addEllipse(bodyEllipses[i].toFloat());

        g.setColour(bodyColours[0]);
        g.fillPath(body);
    }
    else
    {
        // Same opaque colour each time, so the overlaps merge into one shape.
        for (std::size_t i = 0; i < bodyParts; ++i)
        {
            g.setColour(bodyColours[i]);
            g.fillEllipse(bodyEllipses[i].toFloat());
        }
    }

    parsed(parsedDrawings, title).draw(g, 1.0f);
    parsed(parsedDrawings, gear).draw(g, 1.0f);
    parsed(parsedDrawings, hpMuteState != 0 ? headsetMuted : headset).draw(g, 1.0f);
}
