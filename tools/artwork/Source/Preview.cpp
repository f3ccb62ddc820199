/*
 * Builds PNG preview sheets for judging the panel's resources by eye. makePreview first runs
 * checkResources to load everything into a Resources, draws nothing unless it is complete, and
 * then writes four files: a captioned tile sheet (makeTiles feeding layOutSheet), two mock-ups of
 * the panel magnified twice, and an app icon sheet read from the "icons" subfolder. drawMockup
 * repeats the panel's paint order with the loaded images, drawings and faces, optionally
 * pre-scaling images through scaledSmoothly so both drawing paths can be compared. Write failures
 * are added to the check's problem count, which is the return value.
 */
#include "Preview.h"

#include "Artwork.h"
#include "Check.h"

#include <iostream>

namespace artwork
{
namespace
{
// The panel body's fill, also used as the background for tiles so that artwork is judged against
// the colour it will sit on.
const juce::Colour bodyColour(0xff1d1d1d);

/** Halves repeatedly before the last step, as JUCE's bilinear filter only samples 2x2 source pixels. */
juce::Image scaledSmoothly(const juce::Image& source, int width, int height)
{
    auto image = source;

    // Only shrinks while both sides are still at least double the target. For example, 2900x1500
    // going to 580x300 steps to 1450x750, then 725x375, and only then takes the final rescale.
    // Upscaling skips the loop.
    while (image.getWidth() >= width * 2 && image.getHeight() >= height * 2)
        image = image.rescaled(image.getWidth() / 2, image.getHeight() / 2,
                               juce::Graphics::highResamplingQuality);

    // jmax(1, ...) keeps a zero or negative target from producing an empty image. The final step
    // stretches to exactly width x height without keeping proportions.
    return image.rescaled(juce::jmax(1, width), juce::jmax(1, height), juce::Graphics::highResamplingQuality);
}

/** Like an ImageComponent or ImageButton: centred, proportions kept. */
void placeImage(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, bool prescale,
                float alpha = 1.0f)
{
    if (!image.isValid())
        return;

    // A plain centred placement scales the image to fit the area while keeping its aspect ratio,
    // both up and down.
    const auto placement = juce::RectanglePlacement(juce::RectanglePlacement::centred);
    g.setOpacity(alpha);

    if (!prescale)
    {
        g.drawImage(image, area, placement);
    }
    else
    {
        // Works out the rectangle the image would take, so the pre-scaled copy can be drawn into
        // it at roughly 1:1. stretchToFit then absorbs the rounding of its size.
        const auto target = placement.appliedTo(image.getBounds().toFloat(), area);
        g.drawImage(
            scaledSmoothly(image, juce::roundToInt(target.getWidth()), juce::roundToInt(target.getHeight())),
            target, juce::RectanglePlacement::stretchToFit);
    }

    // Opacity stays set on the Graphics, so it is reset to keep later drawing from inheriting a
    // banner's 0.6.
    g.setOpacity(1.0f);
}

/** The panel stretches each drawing's content into its slot. */
void drawStretched(juce::Graphics& g, const Resources& r, const juce::String& name,
                   juce::Rectangle<float> area)
{
    // at() throws if the name is absent; makePreview only gets here after isComplete() passes.
    const auto& drawable = *r.drawables.at(name);
    // Fits the drawing's content bounds, not its view box, to the slot without keeping
    // proportions, so any margin inside the view box is ignored.
    drawable.draw(g, 1.0f,
                  juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit)
                      .getTransformToFit(drawable.getDrawableBounds(), area));
}

/** The panel at its real size, put together the way the program lays it out. */
juce::Image drawMockup(const Resources& r, bool disconnected, bool prescale)
{
    // Cleared to transparent at the panel's 580x300, the same size as the background slot below.
    juce::Image image(juce::Image::ARGB, 580, 300, true);
    juce::Graphics g(image);

    // Something desktop-like behind the window, so that holes would show.
    g.setGradientFill(
        juce::ColourGradient::vertical(juce::Colour(0xff5d6f86), 0.0f, juce::Colour(0xff8a9bb0), 300.0f));
    g.fillAll();

    // The panel's own paint(): its body, then the drawings.
    g.setColour(bodyColour);

    // Overlapping ellipses build the rounded body shape; gaps between them would show the gradient
    // behind.
    for (const auto& oval : {juce::Rectangle<float>(60, 10, 460, 80),
                             {40, 30, 520, 120},
                             {20, 60, 555, 120},
                             {10, 90, 570, 120},
                             {15, 120, 560, 120},
                             {20, 150, 540, 120},
                             {60, 180, 480, 100}})
        g.fillEllipse(oval);

    // The drawings go first because paint() runs before any child component is drawn, so every
    // image below sits on top of them.
    drawStretched(g, r, "svg_Title.svg", {338, 86, 108, 40});
    drawStretched(g, r, "svg_Setting.svg", {414, 55, 17, 15});
    drawStretched(g, r, disconnected ? "svg_HeadsetMuted.svg" : "svg_Headset.svg", {282, 215, 17, 17});

    // Its children, in the order they are added.
    const auto image_ = [&](const char* name) { return r.images.at(name); };
    // The background image is the first child, so it covers the body ellipses and drawings
    // wherever it is opaque.
    placeImage(g, image_("img_Background.png"), {0, 0, 580, 300}, prescale);

    g.setFont(juce::Font(r.displayFace).withHeight(19.0f));
    g.setColour(juce::Colour(0xffffa500));
    g.drawText("INST", juce::Rectangle<float>(340, 145, 96, 30), juce::Justification::centred, false);
    g.setColour(juce::Colour(0xff808080));
    g.drawText("LINE", juce::Rectangle<float>(340, 185, 96, 30), juce::Justification::centred, false);

    placeImage(g, image_("img_KnobRing.png"), {115, 61, 181, 181}, prescale);

    g.setFont(juce::Font(r.displayFace).withHeight(60.0f));
    g.setColour(juce::Colour(0xffffa500));
    // One line at most, and the text may be squeezed to 70% of its width before it gets truncated.
    g.drawFittedText("-12.5", juce::Rectangle<int>(145, 120, 120, 60), juce::Justification::centred, 1, 0.7f);

    if (disconnected)
    {
        // The grey banner at 0.6 opacity dims everything drawn so far, and then the message banner
        // is drawn over it at full strength.
        placeImage(g, image_("img_Banner_DisconnectGrey.png"), {30, 34, 527, 232}, prescale, 0.6f);
        placeImage(g, image_("img_Banner_Disconnect.png"), {140, 140, 274, 30}, prescale);
    }

    // The window buttons are added last, so they stay on top even in the disconnected state.
    placeImage(g, image_("btn_Close.png"), {458, 55, 17, 15}, prescale);
    placeImage(g, image_("btn_Min.png"), {436, 60, 17, 15}, prescale);
    return image;
}

//==============================================================================
struct Tile
{
    juce::String caption;
    juce::Image picture;
};

// A checkerboard shows transparency; otherwise the canvas is filled with the given colour.
juce::Image makeCanvas(int width, int height, bool checkered,
                       juce::Colour background = juce::Colour(0xff3a3a3a))
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);

    if (checkered)
        g.fillCheckerBoard(image.getBounds().toFloat(), 12.0f, 12.0f, juce::Colour(0xff6a6a6a),
                           juce::Colour(0xff7a7a7a));
    else
        g.fillAll(background);

    return image;
}

juce::Image showImage(const juce::Image& source, int width, int height, juce::Colour background)
{
    // A transparent background selects the checkerboard. The image is stretched to exactly width x
    // height, so it always covers the whole canvas.
    auto canvas = makeCanvas(width, height, background.isTransparent(), background);
    juce::Graphics g(canvas);
    g.drawImageAt(scaledSmoothly(source, width, height), 0, 0);
    return canvas;
}

juce::Image showMagnified(const juce::Image& source, int factor, juce::Colour background)
{
    const auto w = source.getWidth() * factor, h = source.getHeight() * factor;
    // The layout is a 10 px margin, the original, a 30 px gap, the magnified copy and a 20 px
    // margin. A 16 px source at 4x gives a 64 px copy on a 140x84 canvas.
    auto canvas = makeCanvas(w + source.getWidth() + 60, h + 20, false, background);
    juce::Graphics g(canvas);
    g.drawImageAt(source, 10, 10);
    // Low-quality resampling keeps each source pixel a hard block, so single pixels can be
    // inspected.
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImage(source, {(float)source.getWidth() + 40.0f, 10.0f, (float)w, (float)h},
                juce::RectanglePlacement::stretchToFit);
    return canvas;
}

juce::Image showPage(const juce::Drawable& drawable, juce::Rectangle<float> viewBox, float scale,
                     bool showContentBox)
{
    // The canvas is the view box times the scale; the title's 1554.03x513.37 box at 0.45 gives
    // 699x231.
    auto canvas = makeCanvas(juce::roundToInt(viewBox.getWidth() * scale),
                             juce::roundToInt(viewBox.getHeight() * scale), false, bodyColour);
    juce::Graphics g(canvas);
    g.setColour(juce::Colour(0xff606060));
    g.drawRect(canvas.getBounds().toFloat(), 1.0f);

    if (showContentBox)
    {
        g.setColour(juce::Colour(0xff2f5f8f));
        // The blue frame marks the drawing's content bounds inside the view box, which is the area
        // drawStretched fits into a slot.
        g.drawRect(drawable.getDrawableBounds() * scale, 1.0f);
    }

    // Only a scale is applied, so the content keeps its position relative to the view box origin.
    drawable.draw(g, 1.0f, juce::AffineTransform::scale(scale));
    return canvas;
}

juce::Image showFont(const juce::Typeface::Ptr& face, const juce::StringArray& lines,
                     const juce::Array<float>& heights, const juce::Array<juce::Colour>& colours)
{
    // Each line takes 1.3 times its font height, plus 20 px of margin. The display sample's
    // heights 40, 60, 30, 30 and 14 give 52+78+39+39+18+20 = 246.
    int height = 20;

    for (auto h : heights)
        height += juce::roundToInt(h * 1.3f);

    auto canvas = makeCanvas(1180, height, false, bodyColour);
    juce::Graphics g(canvas);
    float y = 10.0f;

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto h = heights[i];
        g.setColour(colours[i]);
        g.setFont(juce::Font(face).withHeight(h));
        g.drawText(lines[i], juce::Rectangle<float>(12.0f, y, 1160.0f, h * 1.3f),
                   juce::Justification::centredLeft, false);
        // y advances by the unrounded step while the canvas height summed rounded steps, so the
        // two can differ by a fraction of a pixel per line.
        y += h * 1.3f;
    }

    return canvas;
}

juce::Image layOutSheet(const std::vector<Tile>& tiles, const juce::Typeface::Ptr& labelFace)
{
    constexpr int sheetWidth = 1900, gap = 24, captionHeight = 26;

    // Stores pointers into tiles, which is held by const reference and not changed while the sheet
    // is drawn.
    struct Placed
    {
        const Tile* tile;
        juce::Point<int> position;
    };

    std::vector<Placed> placed;
    int x = gap, y = gap, rowHeight = 0;

    for (const auto& tile : tiles)
    {
        const auto w = tile.picture.getWidth(), h = tile.picture.getHeight() + captionHeight;

        // Wraps only when the row already holds a tile, so a tile wider than the sheet still gets
        // a row of its own rather than looping. With tiles 590 and 527 wide, the first sits at x
        // 24 and the second at 638, since 638+527 stays within 1876.
        if (x > gap && x + w > sheetWidth - gap)
        {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }

        placed.push_back({&tile, {x, y}});
        x += w + gap;
        // Row height includes the caption band above each picture.
        rowHeight = juce::jmax(rowHeight, h);
    }

    // The height is only known after the last row has been placed, so drawing happens in a second
    // pass.
    juce::Image sheet(juce::Image::ARGB, sheetWidth, y + rowHeight + gap, true);
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(0xff262626));

    // A font that failed to load leaves the Graphics' default font for the captions.
    if (labelFace != nullptr)
        g.setFont(juce::Font(labelFace).withHeight(17.0f));

    for (const auto& p : placed)
    {
        g.setColour(juce::Colour(0xffd0d0d0));
        // The caption box is at least 400 px wide, so captions above narrow pictures aren't cut at
        // the picture's width. The caption sits at the bottom of a band 4 px shorter than
        // captionHeight.
        g.drawText(p.tile->caption, p.position.x, p.position.y, juce::jmax(p.tile->picture.getWidth(), 400),
                   captionHeight - 4, juce::Justification::bottomLeft, false);
        g.drawImageAt(p.tile->picture, p.position.x, p.position.y + captionHeight);
    }

    return sheet;
}

std::vector<Tile> makeTiles(const Resources& r)
{
    std::vector<Tile> tiles;
    const auto image = [&](const char* name) { return r.images.at(name); };
    const auto clear = juce::Colours::transparentBlack;

    // Each target size is what the caption names, so the tile shows the image scaled as stated.
    tiles.push_back({"img_Background.png at 1/5", showImage(image("img_Background.png"), 590, 300, clear)});
    tiles.push_back({"img_Banner_DisconnectGrey.png at 1/5",
                     showImage(image("img_Banner_DisconnectGrey.png"), 527, 232, clear)});
    tiles.push_back(
        {"img_KnobRing.png at 181 px", showImage(image("img_KnobRing.png"), 181, 181, bodyColour)});
    tiles.push_back({"img_KnobRing.png at 2/5", showImage(image("img_KnobRing.png"), 342, 342, bodyColour)});
    tiles.push_back(
        {"img_Banner_Disconnect.png at 1/2", showImage(image("img_Banner_Disconnect.png"), 685, 73, clear)});
    tiles.push_back({"img_TrayIcon.png 1x, 8x (light)",
                     showMagnified(image("img_TrayIcon.png"), 8, juce::Colour(0xffe6e6e6))});
    tiles.push_back({"img_TrayIcon.png 1x, 8x (mid grey)",
                     showMagnified(image("img_TrayIcon.png"), 8, juce::Colour(0xff8a8a8a))});
    tiles.push_back({"btn_Close.png 1x, 4x", showMagnified(image("btn_Close.png"), 4, bodyColour)});
    tiles.push_back({"btn_Min.png 1x, 4x", showMagnified(image("btn_Min.png"), 4, bodyColour)});

    const auto drawable = [&](const char* name) -> const juce::Drawable& { return *r.drawables.at(name); };
    const juce::Rectangle<float> page(0.0f, 0.0f, 595.28f, 841.89f), titleBox(0.0f, 0.0f, 1554.03f, 513.37f);

    tiles.push_back({"svg_Title.svg view box at 0.45 (blue: content box)",
                     showPage(drawable("svg_Title.svg"), titleBox, 0.45f, true)});

    {
        // The same drawing at its 108x40 panel slot and at a larger size, to compare detail
        // against fit.
        auto small = makeCanvas(560, 170, false, bodyColour);
        juce::Graphics g(small);
        drawStretched(g, r, "svg_Title.svg", {10, 10, 108, 40});
        drawStretched(g, r, "svg_Title.svg", {140, 10, 405, 150});
        tiles.push_back({"svg_Title.svg stretched to 108x40 and 405x150", small});
    }

    for (const auto* name : {"svg_Setting.svg", "svg_Headset.svg", "svg_HeadsetMuted.svg"})
        tiles.push_back({juce::String(name) + " page at 0.4", showPage(drawable(name), page, 0.4f, true)});

    {
        auto icons = makeCanvas(330, 120, false, bodyColour);
        juce::Graphics g(icons);
        int x = 10;

        for (const auto* name : {"svg_Setting.svg", "svg_Headset.svg", "svg_HeadsetMuted.svg"})
        {
            // These slot sizes match the ones drawMockup uses for the settings and headset
            // drawings.
            const auto small = juce::String(name) == "svg_Setting.svg" ? juce::Rectangle<float>(17.0f, 15.0f)
                                                                       : juce::Rectangle<float>(17.0f, 17.0f);
            drawStretched(g, r, name, small.withPosition((float)x, 10.0f));
            // The 4x copy sits below the 1x one; a 105 px step leaves room for the 68 px wide
            // enlargement.
            drawStretched(g, r, name, (small * 4.0f).withPosition((float)x, 40.0f));
            x += 105;
        }

        tiles.push_back({"icons in their slots, 1x and 4x", icons});
    }

    const auto white = juce::Colours::white, orange = juce::Colour(0xffffa500),
               grey = juce::Colour(0xff808080);
    // Grey and orange are the mock-up's LINE and INST colours, and the last line repeats the text
    // at a small size.
    tiles.push_back({"font_Display.otf",
                     showFont(r.displayFace,
                              {"INST  LINE  MIC/LINE  PAD", "-12.5  0.0  26.0  0123456789",
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz",
                               "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", "INST  LINE  -12.5 at 14 px"},
                              {40.0f, 60.0f, 30.0f, 30.0f, 14.0f}, {grey, orange, white, white, white})});
    tiles.push_back(
        {"font_Menu.otf",
         showFont(r.menuFace, {getMenuSample() + "  Launch at login 123", getMenuSample() + "  Quit"},
                  {48.0f, 14.0f}, {white, white})});

    // Four mock-ups cover connected and disconnected states, each with images drawn directly or
    // pre-scaled by halving.
    tiles.push_back({"mock-up, drawImage as is", drawMockup(r, false, false)});
    tiles.push_back({"mock-up, disconnected, drawImage as is", drawMockup(r, true, false)});
    tiles.push_back({"mock-up, images pre-scaled by halving", drawMockup(r, false, true)});
    tiles.push_back({"mock-up, disconnected, pre-scaled", drawMockup(r, true, true)});
    return tiles;
}

// Declared ahead of use because drawAppIconSheet calls it before its definition.
juce::Image magnify(const juce::Image& source, int factor);

/** The program's icons as desktops show them: each size on black, a dark
    theme's grey, mid grey, a light theme's grey and white, with the 16 px
    one magnified four times at the end of each row. */
juce::Image drawAppIconSheet(const juce::File& iconDir)
{
    const std::vector<int> sizes{16, 20, 22, 24, 32, 40, 48, 64};
    const std::vector<juce::uint32> grounds{0xff000000, 0xff2e3436, 0xff808080, 0xffd0d0d0, 0xffffffff};
    constexpr int rowHeight = 80, gap = 12;
    int width = gap;
    for (const auto size : sizes)
        width += size + gap;
    // The last column holds the 16 px icon at 4x. Widths sum to 12 + 266 + 8*12 + 64 + 12 = 450,
    // and the height is 5 rows of 80 = 400.
    width += 64 + gap;

    juce::Image sheet(juce::Image::ARGB, width, rowHeight * (int)grounds.size(), true);
    juce::Graphics g(sheet);

    for (size_t row = 0; row < grounds.size(); ++row)
    {
        const auto top = (int)row * rowHeight;
        g.setColour(juce::Colour(grounds[row]));
        g.fillRect(0, top, width, rowHeight);
        int x = gap;

        for (const auto size : sizes)
        {
            const auto icon = juce::ImageFileFormat::loadFrom(iconDir.getChildFile(iconFileName(size)));
            // Each icon is centred vertically in its row; a 22 px icon sits 29 px below the row's
            // top.
            g.drawImageAt(icon, x, top + (rowHeight - size) / 2);
            x += size + gap;
        }

        const auto small = juce::ImageFileFormat::loadFrom(iconDir.getChildFile(iconFileName(16)));
        // The magnified copy is only drawn when the 16 px file loads.
        if (small.isValid())
            g.drawImageAt(magnify(small, 4), x, top + (rowHeight - 64) / 2);
    }

    return sheet;
}

juce::Image magnify(const juce::Image& source, int factor)
{
    juce::Image image(juce::Image::ARGB, source.getWidth() * factor, source.getHeight() * factor, true);
    juce::Graphics g(image);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImage(source, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    return image;
}
} // namespace

//==============================================================================
int makePreview(const PreviewSettings& settings)
{
    Resources resources;
    // checkResources prints its own findings and fills resources. A preview is still drawn when
    // problems were found, as long as every resource loaded.
    auto problems = checkResources(settings.sourceDir, resources);

    if (!resources.isComplete())
    {
        std::cout << "Resources missing, no preview drawn." << std::endl;
        // jmax(1, ...) makes missing resources count as a failure even if the check reported no
        // problems.
        return juce::jmax(1, problems);
    }

    settings.outputDir.createDirectory();

    // Captures problems by reference, so each failed write raises the count that is returned.
    const auto write = [&](const juce::Image& image, const juce::String& name)
    {
        const auto file = settings.outputDir.getChildFile(name);

        if (writePng(image, file))
        {
            std::cout << "wrote " << file.getFullPathName() << std::endl;
        }
        else
        {
            std::cout << "could not write " << file.getFullPathName() << std::endl;
            ++problems;
        }
    };

    write(layOutSheet(makeTiles(resources), loadTypeface(settings.labelFont)), "preview.png");
    // The mock-ups at twice their size, so single pixels can be judged.
    write(magnify(drawMockup(resources, false, false), 2), "mockup.png");
    write(magnify(drawMockup(resources, true, false), 2), "mockup-disconnected.png");
    // App icons are read from the icons subfolder of the source folder, not from a separate icon
    // directory.
    write(drawAppIconSheet(settings.sourceDir.getChildFile("icons")), "app-icon.png");
    return problems;
}
} // namespace artwork
