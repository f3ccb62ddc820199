#include "Artwork.h"

namespace artwork
{
namespace
{
// The panel draws the big pictures at roughly a fifth of their pixel size, so
// their lines are 7-9 px wide to come out at about 2 px.

juce::Colour grey(juce::uint8 level)
{
    return juce::Colour(level, level, level);
}

juce::ColourGradient verticalGradient(float top, float bottom, juce::Colour topColour,
                                      juce::Colour bottomColour)
{
    return juce::ColourGradient::vertical(topColour, top, bottomColour, bottom);
}

juce::Path makeTextPath(const juce::Typeface::Ptr& face, const juce::String& text, float extraKerning)
{
    juce::Font font(face);
    font.setHeight(200.0f);
    font.setExtraKerningFactor(extraKerning);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);

    juce::Path path;
    glyphs.createPath(path);
    return path;
}

void fitPath(juce::Path& path, juce::Rectangle<float> area)
{
    path.applyTransform(path.getTransformToScaleToFit(area, true, juce::Justification::centred));
}

/** Makes the pixels transparent where the mask is set, as if punched out. */
void knockOut(juce::Image& image, const juce::Image& mask)
{
    jassert(image.getBounds() == mask.getBounds());

    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData holes(mask, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto keep = 1.0f - holes.getPixelColour(x, y).getFloatAlpha();
            pixels.setPixelColour(x, y, pixels.getPixelColour(x, y).withMultipliedAlpha(keep));
        }
    }
}

//==============================================================================
juce::Image drawTrayIcon(const juce::Typeface::Ptr& letteringFace)
{
    return drawEmblem(letteringFace, 32);
}

// The emblem's parts on its 32 px grid, scaled by unit: the disc, the ring's
// middle line and width, and the "Q5" mark.
constexpr float discInset = 0.5f, ringInset = 3.4f, ringWidth = 1.6f;

juce::Path emblemMark(const juce::Typeface::Ptr& letteringFace, float unit)
{
    auto mark = makeTextPath(letteringFace, "Q5", 0.02f);
    fitPath(mark, juce::Rectangle<float>(8.0f, 10.5f, 16.5f, 11.5f) * unit);
    return mark;
}

// SVG path data for a path: absolute commands, three decimals.
juce::String svgPathData(const juce::Path& path)
{
    const auto n = [](float v)
    { return juce::String(v, 3).trimCharactersAtEnd("0").trimCharactersAtEnd("."); };
    juce::StringArray parts;
    for (juce::Path::Iterator it(path); it.next();)
    {
        using E = juce::Path::Iterator::PathElementType;
        switch (it.elementType)
        {
        case E::startNewSubPath:
            parts.add("M" + n(it.x1) + " " + n(it.y1));
            break;
        case E::lineTo:
            parts.add("L" + n(it.x1) + " " + n(it.y1));
            break;
        case E::quadraticTo:
            parts.add("Q" + n(it.x1) + " " + n(it.y1) + " " + n(it.x2) + " " + n(it.y2));
            break;
        case E::cubicTo:
            parts.add("C" + n(it.x1) + " " + n(it.y1) + " " + n(it.x2) + " " + n(it.y2) + " " + n(it.x3) +
                      " " + n(it.y3));
            break;
        case E::closePath:
            parts.add("Z");
            break;
        }
    }
    return parts.joinIntoString(" ");
}

juce::Image drawBackground()
{
    juce::Image image(juce::Image::ARGB, 2952, 1502, true);
    juce::Graphics g(image);

    const auto bounds = image.getBounds().toFloat();
    const auto top = bounds.getY();
    const auto bottom = bounds.getBottom();
    constexpr float ringWidth = 54.0f;
    constexpr float rimWidth = 3.0f;

    juce::Path ring(makeStadium(bounds));
    ring.addPath(makeStadium(bounds, ringWidth));
    ring.setUsingNonZeroWinding(false);

    // Everything below is filled inside this clip, so the inside of the ring is
    // never painted and the two edges keep their antialiasing.
    g.reduceClipRegion(ring);

    // Dark rims give the ring a crisp edge against the desktop and the body.
    g.setGradientFill(verticalGradient(top, bottom, grey(0x74), grey(0x4c)));
    g.fillPath(makeStadium(bounds));

    // The cross-section is a flat top between two rounded bevels. Filling
    // nested stadiums one pixel apart, each shaded for its slope with light
    // from above, gives a smooth surface with no seams between the steps:
    // facing outwards is lit at the top and shaded at the bottom, facing
    // inwards the other way round.
    const auto profileWidth = ringWidth - 2.0f * rimWidth;
    constexpr float bevel = 0.3f;
    const auto steps = juce::roundToInt(profileWidth * 2.0f);

    for (int i = 0; i < steps; ++i)
    {
        const auto t = ((float)i + 0.5f) / (float)steps;
        auto slope = 0.0f;

        if (t < bevel)
            slope = std::cos(juce::MathConstants<float>::halfPi * t / bevel);
        else if (t > 1.0f - bevel)
            slope = -std::cos(juce::MathConstants<float>::halfPi * (1.0f - t) / bevel);

        const auto shade = [](float level)
        { return grey((juce::uint8)juce::jlimit(0, 255, juce::roundToInt(level))); };
        const auto topLevel = 206.0f + 46.0f * slope;
        const auto bottomLevel = 168.0f - 62.0f * slope;

        g.setGradientFill(verticalGradient(top, bottom, shade(topLevel), shade(bottomLevel)));
        g.fillPath(makeStadium(bounds, rimWidth + profileWidth * (float)i / (float)steps));
    }

    g.setGradientFill(verticalGradient(top, bottom, grey(0x30), grey(0x48)));
    g.fillPath(makeStadium(bounds, ringWidth - rimWidth));
    return image;
}

juce::Image drawDisconnectVeil()
{
    juce::Image image(juce::Image::ARGB, 2638, 1161, true);
    juce::Graphics g(image);
    g.setColour(juce::Colour(0xff212121));
    g.fillPath(makeStadium(image.getBounds().toFloat()));
    return image;
}

juce::Image drawDisconnectBanner(const juce::Typeface::Ptr& letteringFace)
{
    juce::Image image(juce::Image::ARGB, 1369, 145, true);
    const auto area = image.getBounds().toFloat().reduced(3.0f);
    const auto wantedAspect = area.getAspectRatio();

    // Spread the letters until the word has the picture's proportions, so it
    // fills the whole strip instead of just its height.
    float low = 0.0f, high = 1.0f;

    for (int i = 0; i < 40; ++i)
    {
        const auto mid = (low + high) * 0.5f;
        const auto aspect = makeTextPath(letteringFace, "DISCONNECT", mid).getBounds().getAspectRatio();
        (aspect < wantedAspect ? low : high) = mid;
    }

    auto text = makeTextPath(letteringFace, "DISCONNECT", low);
    fitPath(text, area);

    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    g.fillPath(text);
    return image;
}

juce::Image drawKnobRing()
{
    juce::Image image(juce::Image::ARGB, 855, 856, true);
    juce::Graphics g(image);

    const auto centre = image.getBounds().toFloat().getCentre();
    constexpr float lineWidth = 9.0f;

    g.setColour(juce::Colour(0xff3e3e3e));

    for (const auto outerRadius : {425.0f, 327.5f})
    {
        const auto radius = outerRadius - lineWidth * 0.5f;
        g.drawEllipse(juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre), lineWidth);
    }

    return image;
}

// The buttons are 17x15 on screen, so both glyphs are drawn about a third
// of the way down to ~11 px wide with ~2 px strokes, like the knob's rings.
constexpr float glyphStroke = 7.0f;

juce::Image drawCloseGlyph()
{
    juce::Image image(juce::Image::ARGB, 55, 48, true);
    juce::Graphics g(image);

    const auto area = image.getBounds().toFloat().withSizeKeepingCentre(29.0f, 25.0f);
    juce::Path cross;
    cross.startNewSubPath(area.getTopLeft());
    cross.lineTo(area.getBottomRight());
    cross.startNewSubPath(area.getTopRight());
    cross.lineTo(area.getBottomLeft());

    g.setColour(juce::Colours::white);
    g.strokePath(cross, juce::PathStrokeType(glyphStroke, juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));
    return image;
}

juce::Image drawMinimiseGlyph()
{
    juce::Image image(juce::Image::ARGB, 60, 9, true);
    juce::Graphics g(image);

    const auto bar = image.getBounds().toFloat().withSizeKeepingCentre(42.0f, glyphStroke);
    g.setColour(juce::Colours::white);
    g.fillRoundedRectangle(bar, bar.getHeight() * 0.5f);
    return image;
}
//==============================================================================
// The program's own icon, on the same 32 px grid: a light rim around a dark
// disc, so that the rim reads on dark grounds and the disc on light ones, and
// on the disc the emblem's ring in the panel's orange-red and its mark in
// white. Each layer is filled with a vertical gradient, lit from above like
// the panel's frame; the PNGs and the SVG are made from the same layers.
// Below 32 px the rim, the dark band inside it and the ring keep a width of
// their own in pixels, so that each still has pixels of its pure colour.
struct AppIconLayer
{
    juce::Path path;
    juce::Colour top, bottom;
};

std::vector<AppIconLayer> appIconLayers(const juce::Typeface::Ptr& letteringFace, float size)
{
    const auto unit = size / 32.0f;
    const auto centre = juce::Point<float>(size, size) * 0.5f;
    const auto circle = [&](float radius)
    {
        juce::Path path;
        path.addEllipse(juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre));
        return path;
    };

    const auto outer = size * 0.5f - 0.5f * unit;
    const auto disc = outer - juce::jmax(2.0f * unit, 1.5f);
    const auto ringOuter = disc - juce::jmax(1.6f * unit, 1.25f);
    const auto ringWidth = juce::jmax(1.9f * unit, 1.3f);
    const auto ringInner = ringOuter - ringWidth;

    juce::Path ring;
    juce::PathStrokeType(ringWidth).createStrokedPath(ring, circle(ringOuter - ringWidth * 0.5f));

    // The mark's box, a little right of and below the centre for the eye,
    // fits inside the ring with room to spare at its corners.
    auto mark = makeTextPath(letteringFace, "Q5", 0.02f);
    fitPath(mark, juce::Rectangle<float>(1.443f * ringInner, 0.995f * ringInner)
                      .withCentre(centre + juce::Point<float>(0.25f, 0.25f) * unit));

    return {
        {circle(outer), grey(0xfc), grey(0xe6)},
        {circle(disc), grey(0x28), grey(0x10)},
        {ring, juce::Colour(0xfff25a28), juce::Colour(0xffd53c10)},
        {mark, grey(0xfa), grey(0xd6)},
    };
}

juce::ColourGradient layerGradient(const AppIconLayer& layer)
{
    const auto box = layer.path.getBounds();
    return verticalGradient(box.getY(), box.getBottom(), layer.top, layer.bottom);
}
} // namespace

//==============================================================================
juce::Path makeStadium(juce::Rectangle<float> bounds, float inset)
{
    const auto area = bounds.reduced(inset);
    juce::Path path;
    path.addRoundedRectangle(area, juce::jmin(area.getWidth(), area.getHeight()) * 0.5f);
    return path;
}

juce::Image drawEmblem(const juce::Typeface::Ptr& letteringFace, int size, Emblem ink)
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    const auto bounds = image.getBounds().toFloat();
    // Designed on a 32 px grid; every length scales with the picture, so the
    // big desktop icons are drawn, not blown up.
    const auto unit = (float)size / 32.0f;
    const auto ring = bounds.reduced(ringInset * unit);
    const auto mark = emblemMark(letteringFace, unit);

    {
        juce::Graphics g(image);
        g.setColour(ink == Emblem::light ? grey(0xec) : grey(0x16));
        g.fillEllipse(bounds.reduced(discInset * unit));

        if (ink == Emblem::twoTone)
        {
            // Light marks on the dark disc: the disc reads on a light bar,
            // the ring and the mark on a dark one.
            g.setColour(grey(0xf2));
            g.drawEllipse(ring, ringWidth * unit);
            g.fillPath(mark);
            return image;
        }
    }

    // The ring and the mark are holes rather than paint, so the bar shows
    // through them.
    juce::Image holes(juce::Image::SingleChannel, image.getWidth(), image.getHeight(), true);

    {
        juce::Graphics g(holes);
        g.setColour(juce::Colours::white);
        g.drawEllipse(ring, ringWidth * unit);
        g.fillPath(mark);
    }

    knockOut(image, holes);
    return image;
}

juce::String drawSymbolicEmblem(const juce::Typeface::Ptr& letteringFace)
{
    // On a 16 px grid, two shapes that make one disc: a light rim, and
    // inside it the dark disc with the ring and the mark cut out by the
    // even-odd rule (the glyphs' outlines do not overlap). In its own
    // colours it reads on any bar: the disc on light ones, the rim on dark
    // ones. Hosts that colour symbolic icons paint both in their foreground,
    // which gives the emblem again; Plasma's classes paint the disc in its
    // text colour and the rim in its background.
    constexpr auto size = 16.0f, rimWidth = 2.0f;
    const auto unit = size / 32.0f;
    const juce::Rectangle<float> bounds(size, size);
    const auto outer = bounds.reduced(discInset * unit);
    const auto disc = outer.reduced(rimWidth * unit);
    const auto inner =
        juce::AffineTransform::scale(disc.getWidth() / outer.getWidth(), disc.getHeight() / outer.getHeight(),
                                     bounds.getCentreX(), bounds.getCentreY());

    // The rim reaches under the disc's edge: two shapes that only touched
    // would leave a seam of half-covered pixels between them.
    juce::Path rim;
    rim.addEllipse(outer);
    rim.addEllipse(disc.reduced(0.5f * unit));

    const auto ring = bounds.reduced(ringInset * unit);
    const auto halfWidth = ringWidth * unit * 0.5f;
    juce::Path emblem;
    emblem.addEllipse(outer);
    emblem.addEllipse(ring.expanded(halfWidth));
    emblem.addEllipse(ring.reduced(halfWidth));
    emblem.addPath(emblemMark(letteringFace, unit));
    emblem.applyTransform(inner);

    const auto shape = [](const char* colourClass, const juce::Path& path)
    {
        return juce::String("  <path class=\"") + colourClass +
               "\" fill=\"currentColor\" style=\"fill:currentColor\" fill-rule=\"evenodd\"\n        d=\"" +
               svgPathData(path) + "\"/>\n";
    };
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">\n"
           "  <style type=\"text/css\" id=\"current-color-scheme\">.ColorScheme-Text { color: #232629; } "
           ".ColorScheme-Background { color: #eff0f1; }</style>\n" +
           shape("ColorScheme-Background", rim) + shape("ColorScheme-Text", emblem) + "</svg>\n";
}

juce::Image drawAppIcon(const juce::Typeface::Ptr& letteringFace, int size)
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    juce::Graphics g(image);

    for (const auto& layer : appIconLayers(letteringFace, (float)size))
    {
        g.setGradientFill(layerGradient(layer));
        g.fillPath(layer.path);
    }

    return image;
}

juce::String drawScalableAppIcon(const juce::Typeface::Ptr& letteringFace)
{
    constexpr auto size = 256.0f;
    const auto n = [](float v)
    { return juce::String(v, 3).trimCharactersAtEnd("0").trimCharactersAtEnd("."); };
    const auto hex = [](juce::Colour c) { return "#" + c.toDisplayString(false).toLowerCase(); };
    juce::String gradients, shapes;
    int index = 0;

    for (const auto& layer : appIconLayers(letteringFace, size))
    {
        const auto gradient = layerGradient(layer);
        const auto id = "g" + juce::String(++index);
        gradients << "    <linearGradient id=\"" << id << "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\""
                  << n(gradient.point1.y) << "\" x2=\"0\" y2=\"" << n(gradient.point2.y) << "\">\n"
                  << "      <stop offset=\"0\" stop-color=\"" << hex(layer.top) << "\"/>\n"
                  << "      <stop offset=\"1\" stop-color=\"" << hex(layer.bottom) << "\"/>\n"
                  << "    </linearGradient>\n";
        shapes << "  <path fill=\"url(#" << id << ")\" fill-rule=\""
               << (layer.path.isUsingNonZeroWinding() ? "nonzero" : "evenodd") << "\"\n        d=\""
               << svgPathData(layer.path) << "\"/>\n";
    }

    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
           "  <defs>\n" +
           gradients + "  </defs>\n" + shapes + "</svg>\n";
}

const std::vector<int>& getIconSizes()
{
    static const std::vector<int> sizes{16, 20, 22, 24, 32, 40, 48, 64, 128, 256};
    return sizes;
}

const std::vector<int>& getWindowsIconSizes()
{
    static const std::vector<int> sizes{16, 20, 24, 32, 40, 48, 64, 256};
    return sizes;
}

juce::Typeface::Ptr loadTypeface(const juce::File& fontFile)
{
    juce::MemoryBlock data;

    if (!fontFile.loadFileAsData(data) || data.isEmpty())
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    // JUCE's writer emits RGBA for images with alpha; make sure that is what we hand it.
    jassert(image.getFormat() == juce::Image::ARGB);

    file.deleteFile();
    juce::FileOutputStream out(file);

    if (!out.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream(image, out);
}

std::vector<PngAsset> getPngAssets()
{
    return {
        {"img_TrayIcon.png", 32, 32, drawTrayIcon},
        {"img_TrayIconLight.png", 32, 32, [](auto& face) { return drawEmblem(face, 32, Emblem::light); }},
        {"img_TrayIconTwoTone.png", 64, 64, [](auto& face) { return drawEmblem(face, 64, Emblem::twoTone); }},
        {"img_Background.png", 2952, 1502, [](auto&) { return drawBackground(); }},
        {"img_Banner_DisconnectGrey.png", 2638, 1161, [](auto&) { return drawDisconnectVeil(); }},
        {"img_Banner_Disconnect.png", 1369, 145, drawDisconnectBanner},
        {"img_KnobRing.png", 855, 856, [](auto&) { return drawKnobRing(); }},
        {"btn_Close.png", 55, 48, [](auto&) { return drawCloseGlyph(); }},
        {"btn_Min.png", 60, 9, [](auto&) { return drawMinimiseGlyph(); }},
    };
}
} // namespace artwork
