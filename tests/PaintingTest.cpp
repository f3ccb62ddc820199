#include "TestSupport.h"

#include "panel/MainComponent.h"
#include "panel/PanelArtwork.h"
#include "testing/VirtualMidiBus.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <optional>

namespace
{
const juce::Colour body{0xFF1D1D1D};

struct Panel
{
    ~Panel() { panel.reset(); }

    VirtualMidiBus bus;
    std::unique_ptr<MainComponent> panel = std::make_unique<MainComponent>(bus);
};

// The panel's own layer alone, without its children, at the given scale.
juce::Image paintLayer(MainComponent& panel, float scale = 1.0f)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(580 * scale), juce::roundToInt(300 * scale), true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    panel.paint(g);
    return image;
}

int countDifferences(const juce::Image& a, const juce::Image& b)
{
    int differences = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                ++differences;
    return differences;
}

bool isBlank(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return false;
    return true;
}

// A drawing parsed afresh and stretched into its rectangle, as a panel that
// kept nothing between paints would draw it.
void drawStretched(juce::Graphics& g, const char* data, int size, juce::Rectangle<float> area)
{
    auto drawable = juce::Drawable::createFromImageData(data, static_cast<size_t>(size));
    ASSERT_NE(drawable, nullptr);
    drawable->setTransformToFit(area, juce::RectanglePlacement::stretchToFit);
    drawable->draw(g, 1.0f);
}
} // namespace

TEST(Painting, BodyIsOneIrregularOvalWithNothingAroundIt)
{
    Panel rig;
    const auto layer = paintLayer(*rig.panel);

    struct Case
    {
        int x, y;
        bool inBody;
    };
    for (const auto& c :
         {Case{300, 140, true}, Case{20, 150, true}, Case{570, 150, true}, Case{300, 15, true},
          Case{300, 275, true}, Case{2, 2, false}, Case{5, 150, false}, Case{300, 5, false},
          Case{300, 285, false}, Case{575, 20, false}, Case{20, 275, false}, Case{578, 290, false}})
    {
        const auto pixel = layer.getPixelAt(c.x, c.y);
        if (c.inBody)
            EXPECT_EQ(pixel, body) << c.x << ", " << c.y;
        else
            EXPECT_EQ(pixel.getAlpha(), 0) << c.x << ", " << c.y;
    }

    // With every child on top, the corner still shows the desktop.
    const auto whole = rig.panel->createComponentSnapshot(rig.panel->getLocalBounds(), true, 1.0f);
    EXPECT_EQ(whole.getPixelAt(2, 2).getAlpha(), 0);
    EXPECT_EQ(whole.getPixelAt(577, 297).getAlpha(), 0);
}

// A repaint of part of the panel, such as a knob turn's, paints there what
// the body as one shape and the drawings paint, pixel for pixel, at the
// scales the desktop gives: deep inside the body what the whole layer shows
// (the framework's own fill of a shape under a clip leaves the clip's last
// column slightly see-through), near the edges and in the corners what the
// shape paints under the same clip.
TEST(Painting, TheLayerRepaintedInPartIsTheBodyAndDrawingsThere)
{
    Panel rig;
    auto& panel = *rig.panel;
    const auto paintWith = [](float scale, std::optional<juce::Rectangle<int>> clip,
                              const std::function<void(juce::Graphics&)>& draw)
    {
        juce::Image image(juce::Image::ARGB, juce::roundToInt(580 * scale), juce::roundToInt(300 * scale),
                          true, juce::SoftwareImageType());
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        if (clip)
            g.reduceClipRegion(*clip);
        draw(g);
        return image;
    };
    const auto bodyAndDrawings = [&](juce::Graphics& g)
    {
        juce::Path shape;
        for (const auto& ellipse : panel.bodyEllipses)
            shape.addEllipse(ellipse.toFloat());
        g.setColour(body);
        g.fillPath(shape);
        drawStretched(g, BinaryData::svg_Title_svg, BinaryData::svg_Title_svgSize, {338, 86, 108, 40});
        drawStretched(g, BinaryData::svg_Setting_svg, BinaryData::svg_Setting_svgSize, {414, 55, 17, 15});
        drawStretched(g, BinaryData::svg_Headset_svg, BinaryData::svg_Headset_svgSize, {282, 215, 17, 17});
    };

    struct Case
    {
        juce::Rectangle<int> clip;
        bool deepInside;
    };
    // Even coordinates, so that every clip is whole pixels at 1.5 too. The
    // knob's area stops short of the headphones, which the same fill under a
    // clip would cut.
    for (const float scale : {1.0f, 1.5f, 2.0f})
    {
        const auto whole = paintWith(scale, std::nullopt, bodyAndDrawings);
        for (const auto& c :
             {Case{{120, 64, 160, 176}, true}, Case{{146, 120, 120, 60}, true},
              Case{{270, 200, 40, 40}, true}, Case{{60, 14, 460, 10}, false}, Case{{10, 130, 30, 40}, false},
              Case{{12, 140, 8, 20}, false}, Case{{280, 8, 20, 6}, false}, Case{{540, 120, 40, 60}, false},
              Case{{0, 0, 40, 40}, false}, Case{{0, 0, 580, 300}, false}})
        {
            const auto part = paintWith(scale, c.clip, [&](juce::Graphics& g) { panel.paint(g); });
            const auto sameClip = paintWith(scale, c.clip, bodyAndDrawings);
            const auto inside = (c.clip.toFloat() * scale).toNearestInt();

            int wrong = 0;
            for (int y = 0; y < part.getHeight(); ++y)
                for (int x = 0; x < part.getWidth(); ++x)
                {
                    const auto expected = !c.deepInside           ? sameClip.getPixelAt(x, y)
                                          : inside.contains(x, y) ? whole.getPixelAt(x, y)
                                                                  : juce::Colour();
                    wrong += part.getPixelAt(x, y) != expected ? 1 : 0;
                }
            EXPECT_EQ(wrong, 0) << c.clip.toString() << ", scale " << scale;
        }
    }
}

TEST(Painting, DrawingsAreStretchedIntoTheirRectanglesAndFollowTheMute)
{
    Panel rig;
    auto& panel = *rig.panel;
    // A see-through body leaves only the drawings to compare.
    panel.bodyColours.assign(7, juce::Colours::transparentBlack);

    struct Case
    {
        int hpMuteState;
        const char* headset;
        int headsetSize;
    };
    for (const auto& c : {Case{0, BinaryData::svg_Headset_svg, BinaryData::svg_Headset_svgSize},
                          Case{1, BinaryData::svg_HeadsetMuted_svg, BinaryData::svg_HeadsetMuted_svgSize},
                          Case{2, BinaryData::svg_HeadsetMuted_svg, BinaryData::svg_HeadsetMuted_svgSize},
                          Case{0, BinaryData::svg_Headset_svg, BinaryData::svg_Headset_svgSize}})
    {
        panel.hpMuteState = c.hpMuteState;

        // At twice the size the drawings must be drawn anew, not enlarged.
        for (const float scale : {1.0f, 2.0f})
        {
            juce::Image expected(juce::Image::ARGB, juce::roundToInt(580 * scale),
                                 juce::roundToInt(300 * scale), true, juce::SoftwareImageType());
            {
                juce::Graphics g(expected);
                g.addTransform(juce::AffineTransform::scale(scale));
                drawStretched(g, BinaryData::svg_Title_svg, BinaryData::svg_Title_svgSize,
                              {338, 86, 108, 40});
                drawStretched(g, BinaryData::svg_Setting_svg, BinaryData::svg_Setting_svgSize,
                              {414, 55, 17, 15});
                drawStretched(g, c.headset, c.headsetSize, {282, 215, 17, 17});
            }
            ASSERT_FALSE(isBlank(expected));

            // The second paint uses what the first one parsed.
            EXPECT_EQ(countDifferences(paintLayer(panel, scale), expected), 0)
                << "mute " << c.hpMuteState << ", scale " << scale;
            EXPECT_EQ(countDifferences(paintLayer(panel, scale), expected), 0)
                << "mute " << c.hpMuteState << ", scale " << scale << ", repainted";
        }
    }
}

// A picture repainted in part, where it may leave out its see-through cells,
// paints what drawing the whole picture under the same clip paints, over a
// backdrop that would show any difference.
TEST(Painting, APictureRepaintedInPartIsThePictureUnderThatClip)
{
    Panel rig;
    for (auto* picture : {rig.panel->backgroundImage.get(), rig.panel->knobImage.get()})
    {
        const auto bounds = picture->getLocalBounds();
        for (const float scale : {1.0f, 2.0f})
        {
            for (const auto& clip : {bounds, bounds.reduced(bounds.getWidth() / 4, bounds.getHeight() / 4),
                                     juce::Rectangle<int>{100, 100, 40, 40},
                                     juce::Rectangle<int>{0, 0, 20, 300}, juce::Rectangle<int>{5, 5, 3, 3}})
            {
                const auto paintWith = [&](const std::function<void(juce::Graphics&)>& draw)
                {
                    juce::Image image(juce::Image::ARGB, juce::roundToInt(bounds.getWidth() * scale),
                                      juce::roundToInt(bounds.getHeight() * scale), true,
                                      juce::SoftwareImageType());
                    juce::Graphics g(image);
                    g.fillAll(juce::Colour(0xFF336699));
                    g.addTransform(juce::AffineTransform::scale(scale));
                    g.reduceClipRegion(clip);
                    draw(g);
                    return image;
                };
                const auto painted = paintWith([&](juce::Graphics& g) { picture->paint(g); });
                const auto whole = PanelArtwork::picture(picture == rig.panel->backgroundImage.get()
                                                             ? PanelArtwork::Picture::background
                                                             : PanelArtwork::Picture::knobRing,
                                                         scale);
                const auto expected = paintWith(
                    [&](juce::Graphics& g)
                    {
                        g.setOpacity(1.0f);
                        g.drawImage(whole, bounds.toFloat(), picture->getImagePlacement());
                    });
                EXPECT_EQ(countDifferences(painted, expected), 0) << clip.toString() << ", scale " << scale;
            }
        }
    }
}

TEST(Painting, TooFewBodyPartsDrawNothingAtAll)
{
    struct Case
    {
        std::size_t ellipses, colours;
    };
    for (const auto& c : {Case{6, 7}, Case{0, 7}, Case{7, 3}, Case{7, 0}})
    {
        Panel rig;
        rig.panel->bodyEllipses.resize(c.ellipses);
        rig.panel->bodyColours.resize(c.colours);
        EXPECT_TRUE(isBlank(paintLayer(*rig.panel)))
            << c.ellipses << " ellipses, " << c.colours << " colours";
    }
}

TEST(Painting, PaintingGivesTheOpenGainEditorThePanelsFilter)
{
    Panel rig;
    auto& panel = *rig.panel;
    // The editor takes the keyboard focus, which needs a panel on screen.
    panel.addToDesktop(0);
    panel.setVisible(true);
    panel.gainLabel->showEditor();
    auto* editor = panel.gainLabel->getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getInputFilter(), nullptr);

    paintLayer(panel);
    EXPECT_EQ(editor->getInputFilter(), &panel);

    paintLayer(panel);
    EXPECT_EQ(editor->getInputFilter(), &panel);

    panel.gainLabel->hideEditor(true);
}

// The original averaged over each target pixel's area, placed as the panel
// places it (fitted and centred): what a rendition should approach.
juce::Image areaAverage(const juce::Image& original, juce::Rectangle<int> target)
{
    const double fit = std::min(static_cast<double>(target.getWidth()) / original.getWidth(),
                                static_cast<double>(target.getHeight()) / original.getHeight());
    const double offX = (target.getWidth() - original.getWidth() * fit) / 2.0;
    const double offY = (target.getHeight() - original.getHeight() * fit) / 2.0;

    std::vector<double> sums(static_cast<size_t>(target.getWidth() * target.getHeight() * 5), 0.0);
    const juce::Image::BitmapData source(original, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < original.getHeight(); ++y)
    {
        const auto ty = static_cast<int>(std::floor((y + 0.5) * fit + offY));
        for (int x = 0; x < original.getWidth(); ++x)
        {
            const auto tx = static_cast<int>(std::floor((x + 0.5) * fit + offX));
            if (tx < 0 || ty < 0 || tx >= target.getWidth() || ty >= target.getHeight())
                continue;
            const auto pixel = source.getPixelColour(x, y).getPixelARGB(); // premultiplied
            auto* sum = &sums[static_cast<size_t>((ty * target.getWidth() + tx) * 5)];
            sum[0] += pixel.getAlpha();
            sum[1] += pixel.getRed();
            sum[2] += pixel.getGreen();
            sum[3] += pixel.getBlue();
            sum[4] += 1.0;
        }
    }

    juce::Image result(juce::Image::ARGB, target.getWidth(), target.getHeight(), true,
                       juce::SoftwareImageType());
    juce::Image::BitmapData out(result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < target.getHeight(); ++y)
        for (int x = 0; x < target.getWidth(); ++x)
        {
            const auto* sum = &sums[static_cast<size_t>((y * target.getWidth() + x) * 5)];
            if (sum[4] == 0.0)
                continue;
            const auto channel = [&](int i)
            { return static_cast<juce::uint8>(std::lround(sum[i] / sum[4])); };
            juce::PixelARGB pixel(channel(0), channel(1), channel(2), channel(3));
            pixel.unpremultiply();
            out.setPixelColour(x, y, juce::Colour(pixel.getNativeARGB()));
        }
    return result;
}

// Each large picture as painted at desktop scales 1 and 2 from its rendition,
// against the original averaged over each pixel: the same picture in the same
// place, within what the rendition's sharper filter changes. For a look, the
// renditions and the originals shrunk by the framework, as the panel used to
// draw them, are left in the build's screenshots folder.
TEST(Painting, PicturesFromRenditionsAreTheOriginalsAveragedInPlace)
{
    Panel rig;
    auto& p = *rig.panel;
    const std::tuple<const char*, juce::ImageComponent*, const char*, int> pictures[]{
        {"background", p.backgroundImage.get(), BinaryData::img_Background_png,
         BinaryData::img_Background_pngSize},
        {"knob", p.knobImage.get(), BinaryData::img_KnobRing_png, BinaryData::img_KnobRing_pngSize},
        {"veil", p.disconnectOverlay.get(), BinaryData::img_Banner_DisconnectGrey_png,
         BinaryData::img_Banner_DisconnectGrey_pngSize},
        {"banner", p.disconnectBanner.get(), BinaryData::img_Banner_Disconnect_png,
         BinaryData::img_Banner_Disconnect_pngSize}};

    const auto folder = juce::File(Q5_TESTS_BINARY_DIR).getChildFile("screenshots");
    folder.createDirectory();
    for (const auto& [name, component, data, size] : pictures)
    {
        const auto full = juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
        for (const float scale : {1.0f, 2.0f})
        {
            const auto area = component->getLocalBounds() * scale;
            juce::Image now(juce::Image::ARGB, area.getWidth(), area.getHeight(), true,
                            juce::SoftwareImageType());
            juce::Image before = now.createCopy();
            for (auto* image : {&now, &before})
            {
                juce::Graphics g(*image);
                g.addTransform(juce::AffineTransform::scale(scale));
                if (image == &now)
                    component->paint(g);
                else
                    g.drawImage(full, component->getLocalBounds().toFloat(),
                                juce::RectanglePlacement::centred);
            }
            const auto reference = areaAverage(full, area);

            // Mean difference per channel over the pixels either one covers,
            // and the pixels whose coverage differs by more than half. A
            // picture one pixel off its place fails both here.
            double total = 0.0;
            int counted = 0, coverageOff = 0;
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    // Premultiplied: a colour under almost no coverage hardly shows.
                    const auto a = now.getPixelAt(x, y).getPixelARGB();
                    const auto b = reference.getPixelAt(x, y).getPixelARGB();
                    if (a.getAlpha() == 0 && b.getAlpha() == 0)
                        continue;
                    ++counted;
                    total += std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
                             std::abs(a.getBlue() - b.getBlue()) + std::abs(a.getAlpha() - b.getAlpha());
                    coverageOff += std::abs(a.getAlpha() - b.getAlpha()) > 128 ? 1 : 0;
                }
            ASSERT_GT(counted, 0) << name;
            EXPECT_LT(total / counted / 4.0, 7.0) << name << " at " << scale;
            EXPECT_LT(coverageOff, counted / 1000 + 1) << name << " at " << scale;

            for (const auto& [suffix, image] :
                 {std::pair{"rendition", now}, {"original-shrunk", before}, {"area-average", reference}})
            {
                const auto file = folder.getChildFile(juce::String(name) + "-" + juce::String(scale, 0) +
                                                      "x-" + suffix + ".png");
                file.deleteFile();
                juce::FileOutputStream out(file);
                juce::PNGImageFormat().writeImageToStream(image, out);
            }
        }
    }
}
