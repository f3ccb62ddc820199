/*
 * Checks the artwork tool's output against what the panel and the desktop need, printing one "ok"
 * or "PROBLEM" line per expectation and returning how many failed. checkResources runs the PNG,
 * SVG, font and tray-rendition checks in that order over one Checker. As each picture, drawable
 * and typeface loads, it goes into the caller's Resources, so the tray check can only work on
 * images the PNG check has stored. checkIcons separately loads the hicolor PNGs into a size-keyed
 * map, measures each against the 32 px one, then hands that map to the scalable-SVG and
 * Windows-icon checks. Most measurements rest on a few pixel helpers: painted-pixel statistics,
 * contrast ratios over grounds, and coarse grid comparisons that ignore pixel size.
 */
#include "Check.h"

#include "Artwork.h"

#include <cstring>
#include <iostream>

namespace artwork
{
namespace
{
// Tallies failed expectations. One Checker is shared by every check in a run, so its count is the
// total that checkResources or checkIcons returns.
struct Checker
{
    // Failed expectations so far. It is never reset, so a Checker serves a single run.
    int problems = 0;

    // Prints the description after a fixed-width status so the lines align, and counts only
    // failures; a passing expectation changes nothing.
    void expect(bool ok, const juce::String& what)
    {
        std::cout << (ok ? "  ok       " : "  PROBLEM  ") << what << std::endl;

        if (!ok)
            ++problems;
    }
};

// Renders a rectangle as its x and y spans to one decimal, e.g. x 12.0..40.5, y 3.0..60.0, for
// check messages.
juce::String describe(juce::Rectangle<float> r)
{
    return "x " + juce::String(r.getX(), 1) + ".." + juce::String(r.getRight(), 1) + ", y " +
           juce::String(r.getY(), 1) + ".." + juce::String(r.getBottom(), 1);
}

// Compares the colour channels only, each within the tolerance. Alpha is ignored, so a
// half-covered white pixel still matches white.
bool isNear(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

/** What the painted pixels of a picture look like. */
struct Ink
{
    // Counts of pixels by alpha: 0, 1 to 254 (antialiased edge) and 255.
    int transparent = 0, partial = 0, opaque = 0;
    // Smallest rectangle holding every pixel with alpha above 0; it stays empty if the picture is
    // fully transparent.
    juce::Rectangle<int> bounds;
    int maxLevel = 0;  // brightest channel among well covered pixels
    int offColour = 0; // well covered pixels not of the expected colours

    // Scans every pixel once. Without expected colours only the counts, bounds and maxLevel mean
    // anything, and offColour stays 0.
    static Ink of(const juce::Image& image, const std::vector<juce::Colour>& expected = {})
    {
        Ink ink;
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        // Starts inverted so the first painted pixel sets all four edges; right still at -1
        // afterwards means nothing was painted.
        int left = pixels.width, top = pixels.height, right = -1, bottom = -1;

        for (int y = 0; y < pixels.height; ++y)
        {
            for (int x = 0; x < pixels.width; ++x)
            {
                const auto c = pixels.getPixelColour(x, y);
                const auto alpha = c.getAlpha();

                if (alpha == 0)
                {
                    ++ink.transparent;
                    continue;
                }

                // Picks the counter by reference and increments it: alpha 255 is opaque, 1 to 254
                // partial.
                ++(alpha == 255 ? ink.opaque : ink.partial);
                left = juce::jmin(left, x);
                top = juce::jmin(top, y);
                right = juce::jmax(right, x);
                bottom = juce::jmax(bottom, y);

                // Antialiased edges carry rounding from premultiplication, so
                // colours are judged on well covered pixels only.
                if (alpha < 128)
                    continue;

                // Takes the largest of red, green and blue, e.g. a pixel (0x20, 0x30, 0x10) raises
                // maxLevel to at least 0x30.
                ink.maxLevel = juce::jmax(ink.maxLevel, (int)c.getRed(), (int)c.getGreen(), (int)c.getBlue());

                // Tolerance is 2 per channel for opaque pixels and 6 for those with alpha 128 to
                // 254, whose colour lost precision when unpremultiplied.
                if (!expected.empty() &&
                    std::none_of(expected.begin(), expected.end(),
                                 [&](juce::Colour e) { return isNear(c, e, alpha == 255 ? 2 : 6); }))
                    ++ink.offColour;
            }
        }

        // Bounds are inclusive pixel indices, so a single painted pixel at (5, 7) gives a 1 x 1
        // rectangle at (5, 7).
        if (right >= 0)
            ink.bounds = {left, top, right - left + 1, bottom - top + 1};

        return ink;
    }
};

// Counts fully opaque pixels within 2 per channel of the colour; antialiased pixels never count.
int countOpaque(const juce::Image& image, juce::Colour colour)
{
    int count = 0;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (const auto c = pixels.getPixelColour(x, y); c.getAlpha() == 255 && isNear(c, colour, 2))
                ++count;

    return count;
}

// Tests only the four corner pixels, which a round or stadium picture must leave at alpha 0.
bool cornersClear(const juce::Image& image)
{
    const auto r = image.getWidth() - 1, b = image.getHeight() - 1;
    return image.getPixelAt(0, 0).getAlpha() == 0 && image.getPixelAt(r, 0).getAlpha() == 0 &&
           image.getPixelAt(0, b).getAlpha() == 0 && image.getPixelAt(r, b).getAlpha() == 0;
}

/** Length of the run of painted pixels starting at (x, y) and stepping by (dx, dy). */
int paintedRun(const juce::Image& image, int x, int y, int dx, int dy)
{
    // Stops at the first fully transparent pixel or at the picture's edge. A run from an edge
    // inward therefore measures how thick the painted border is there, e.g. a ring 50 px thick at
    // the top gives 50 from (centre x, 0) stepping (0, 1).
    int n = 0;

    while (juce::isPositiveAndBelow(x, image.getWidth()) && juce::isPositiveAndBelow(y, image.getHeight()) &&
           image.getPixelAt(x, y).getAlpha() > 0)
    {
        ++n;
        x += dx;
        y += dy;
    }

    return n;
}

/** Reads the PNG header directly, since JUCE's loader hides depth and colour type. */
bool isRgba8(const juce::File& file)
{
    // Reads the whole file. A missing or short file yields fewer than 30 bytes and fails the size
    // test before any byte is indexed.
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    const auto* bytes = static_cast<const juce::uint8*>(data.getData());

    // In the PNG layout the IHDR chunk's bit depth, colour type and interlace method sit at bytes
    // 24, 25 and 28. The test wants depth 8, colour type 6 (RGBA) and no interlacing. Of the
    // signature, only bytes 1 to 3 are checked.
    return data.getSize() > 29 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G' && bytes[24] == 8 &&
           bytes[25] == 6 && bytes[28] == 0;
}

//==============================================================================
void checkPngs(Checker& checker, const juce::File& sourceDir, Resources& resources)
{
    std::cout << "PNG files" << std::endl;

    // Each asset is loaded from sourceDir by its listed name; a picture that will not decode
    // records one problem and skips its remaining checks.
    for (const auto& asset : getPngAssets())
    {
        const auto file = sourceDir.getChildFile(asset.fileName);
        const auto image = juce::ImageFileFormat::loadFrom(file);

        if (!image.isValid())
        {
            checker.expect(false, asset.fileName + ": loads");
            continue;
        }

        // Stored before the format checks, so the named checks below and the tray renditions see
        // it even if its size or encoding is wrong.
        resources.images[asset.fileName] = image;
        checker.expect(isRgba8(file), asset.fileName + ": 8-bit RGBA, not interlaced, " +
                                          juce::String(file.getSize()) + " bytes");
        checker.expect(image.getWidth() == asset.width && image.getHeight() == asset.height,
                       asset.fileName + ": " + juce::String(image.getWidth()) + " x " +
                           juce::String(image.getHeight()));

        const auto ink = Ink::of(image);
        // Requires all three kinds of pixel: clear background, antialiased edges and solid ink. A
        // hard-edged or fully opaque picture fails.
        checker.expect(image.hasAlphaChannel() && ink.transparent > 0 && ink.opaque > 0 && ink.partial > 0,
                       asset.fileName + ": transparent " + juce::String(ink.transparent) + ", edge " +
                           juce::String(ink.partial) + ", opaque " + juce::String(ink.opaque) + " px");
        checker.expect(cornersClear(image), asset.fileName + ": corners fully transparent");
    }

    // Each named check below runs only when that picture is valid.
    if (const auto& icon = resources.images["img_TrayIcon.png"]; icon.isValid())
    {
        const auto ink = Ink::of(icon);
        // 0x30 is the brightest channel allowed, since the tray icon is inked near-black.
        checker.expect(ink.maxLevel <= 0x30,
                       "tray icon: near-black, brightest channel " + juce::String(ink.maxLevel));
        // On the 32 px tray picture the ink must span at least 30 px each way. It must also reach
        // row 1 on the centre column and column 1 on the centre row, which a disc touching the
        // edges does.
        checker.expect(ink.bounds.getWidth() >= 30 && ink.bounds.getHeight() >= 30 &&
                           icon.getPixelAt(16, 1).getAlpha() > 0 && icon.getPixelAt(1, 16).getAlpha() > 0,
                       "tray icon: a round emblem filling the picture");
    }

    // The background frame is a ring: clear in the middle, painted in a band running inward from
    // each edge.
    if (const auto& frame = resources.images["img_Background.png"]; frame.isValid())
    {
        const auto c = frame.getBounds().getCentre();
        checker.expect(frame.getPixelAt(c.x, c.y).getAlpha() == 0 &&
                           frame.getPixelAt(c.y, c.y).getAlpha() == 0 &&
                           frame.getPixelAt(frame.getWidth() - c.y, c.y).getAlpha() == 0,
                       "frame: inside transparent");

        // Four runs inward from the middle of each edge; each must be 40 to 60 px for the ring to
        // count as evenly thick.
        const int runs[] = {
            paintedRun(frame, c.x, 0, 0, 1), paintedRun(frame, c.x, frame.getHeight() - 1, 0, -1),
            paintedRun(frame, 0, c.y, 1, 0), paintedRun(frame, frame.getWidth() - 1, c.y, -1, 0)};
        const auto inRange =
            std::all_of(std::begin(runs), std::end(runs), [](int n) { return n >= 40 && n <= 60; });
        checker.expect(inRange, "frame: ring " + juce::String(runs[0]) + "/" + juce::String(runs[1]) + "/" +
                                    juce::String(runs[2]) + "/" + juce::String(runs[3]) +
                                    " px thick at top/bottom/left/right");

        // Samples the ring halfway through its thickness at top and bottom, e.g. a 50 px top run
        // samples row 25.
        const auto topFace = frame.getPixelAt(c.x, runs[0] / 2),
                   bottomFace = frame.getPixelAt(c.x, frame.getHeight() - 1 - runs[1] / 2);
        checker.expect(topFace.getBrightness() > 0.65f && bottomFace.getBrightness() > 0.5f,
                       "frame: light grey, " + topFace.toDisplayString(false) + " at the top, " +
                           bottomFace.toDisplayString(false) + " at the bottom");
        // The top must be brighter than the bottom, as a face lit from above would be.
        checker.expect(topFace.getBrightness() > bottomFace.getBrightness(), "frame: lit from above");
    }

    if (const auto& veil = resources.images["img_Banner_DisconnectGrey.png"]; veil.isValid())
    {
        // Only one colour is expected, so any well covered pixel of another shade counts as off
        // colour.
        const auto ink = Ink::of(veil, {juce::Colour(0xff212121)});
        const auto c = veil.getBounds().getCentre();
        checker.expect(veil.getPixelAt(c.x, c.y) == juce::Colour(0xff212121) && ink.offColour == 0,
                       "veil: solid 0xFF212121 throughout");
        // Ink bounds equal to the whole picture, plus near-opaque pixels at the middle of the top
        // and left edges, show that the stadium touches every edge.
        checker.expect(ink.bounds == veil.getBounds() && veil.getPixelAt(c.x, 0).getAlpha() > 200 &&
                           veil.getPixelAt(0, c.y).getAlpha() > 200,
                       "veil: a stadium reaching all four edges");
    }

    if (const auto& word = resources.images["img_Banner_Disconnect.png"]; word.isValid())
    {
        const auto ink = Ink::of(word, {juce::Colours::white});
        checker.expect(ink.offColour == 0, "DISCONNECT: white only");
        // Integer arithmetic: on a 300 px wide strip the ink must exceed 270 px, and on a 40 px
        // tall one it must exceed 32 px.
        checker.expect(ink.bounds.getWidth() > word.getWidth() * 9 / 10 &&
                           ink.bounds.getHeight() > word.getHeight() * 8 / 10,
                       "DISCONNECT: fills the strip, ink " + ink.bounds.toString());
    }

    if (const auto& knob = resources.images["img_KnobRing.png"]; knob.isValid())
    {
        const auto ink = Ink::of(knob, {juce::Colour(0xff3e3e3e)});
        // Float centre, e.g. 425.0 for an 850 px picture. at() subtracts 0.5 and rounds, so it
        // picks the pixel whose centre lies the given radius to the right on the centre row.
        const auto c = knob.getBounds().toFloat().getCentre();
        const auto at = [&](float radius)
        { return knob.getPixelAt(juce::roundToInt(c.x + radius - 0.5f), juce::roundToInt(c.y - 0.5f)); };
        checker.expect(ink.offColour == 0, "knob ring: 0xFF3E3E3E only");
        // Radii 420.5 and 323 lie on the two circles, 370 between them, and 200 and 0 inside the
        // inner one; each must match the ring colour exactly or be clear.
        checker.expect(at(420.5f) == juce::Colour(0xff3e3e3e) && at(323.0f) == juce::Colour(0xff3e3e3e) &&
                           at(370.0f).getAlpha() == 0 && at(0.0f).getAlpha() == 0 &&
                           at(200.0f).getAlpha() == 0,
                       "knob ring: circles at r 425 and 323, clear between and inside");
        // An outer radius of 425 gives a diameter of 850; the range 848 to 852 allows for
        // antialiased edge pixels.
        checker.expect(ink.bounds.getWidth() >= 848 && ink.bounds.getWidth() <= 852,
                       "knob ring: outer diameter " + juce::String(ink.bounds.getWidth()));
    }

    // The window buttons' glyphs only need to be pure white; their shapes are not measured.
    for (const auto* name : {"btn_Close.png", "btn_Min.png"})
    {
        if (const auto& glyph = resources.images[name]; glyph.isValid())
        {
            const auto ink = Ink::of(glyph, {juce::Colours::white});
            checker.expect(ink.offColour == 0, juce::String(name) + ": white, ink " + ink.bounds.toString());
        }
    }
}

//==============================================================================
struct SvgExpectation
{
    // viewBox holds the exact attribute text the file must carry; its third and fourth tokens are
    // the width and height.
    juce::String fileName, viewBox;
    // Every colour the rendering may use. Each must also cover more than 300 opaque pixels.
    std::vector<juce::Colour> colours;
    float slotAspect; // width / height of the slot the panel stretches it into
    // True for a glyph centred on a page; false for lettering meant to fill the view box.
    bool centredIcon;
};

const std::vector<SvgExpectation>& getSvgExpectations()
{
    // Built once on first use. Resources::isComplete compares the drawable count against this
    // list's length.
    static const std::vector<SvgExpectation> list{
        {"svg_Title.svg",
         "0 0 1554.03 513.37",
         {juce::Colour(0xffffffff), juce::Colour(0xffc8c8c9), juce::Colour(0xffe74619)},
         108.0f / 40.0f,
         false},
        {"svg_Setting.svg", "0 0 595.28 841.89", {juce::Colour(0xfff7f7f7)}, 17.0f / 15.0f, true},
        {"svg_Headset.svg", "0 0 595.28 841.89", {juce::Colour(0xffc9c9ca)}, 1.0f, true},
        {"svg_HeadsetMuted.svg", "0 0 595.28 841.89", {juce::Colour(0xffc9caca)}, 1.0f, true},
    };

    return list;
}

// Each listed SVG is parsed as XML first, then as a JUCE drawable. Either failure records one
// problem and skips that file's remaining checks.
void checkSvgs(Checker& checker, const juce::File& sourceDir, Resources& resources)
{
    std::cout << "SVG files" << std::endl;

    for (const auto& svg : getSvgExpectations())
    {
        const auto file = sourceDir.getChildFile(svg.fileName);
        const auto text = file.loadFileAsString();
        const auto xml = juce::parseXML(text);

        if (xml == nullptr || !xml->hasTagName("svg"))
        {
            checker.expect(false, svg.fileName + ": is an SVG document");
            continue;
        }

        // Splits on spaces. Tokens 2 and 3 give the view box size, and its origin is taken as 0,
        // 0.
        const auto box = juce::StringArray::fromTokens(svg.viewBox, " ", "");
        const juce::Rectangle<float> viewBox(0.0f, 0.0f, box[2].getFloatValue(), box[3].getFloatValue());

        // With width and height equal to the view box, JUCE's drawable space is the view box itself.
        checker.expect(xml->getStringAttribute("viewBox") == svg.viewBox &&
                           xml->getStringAttribute("width") == box[2] &&
                           xml->getStringAttribute("height") == box[3],
                       svg.fileName + ": viewBox \"" + svg.viewBox + "\", width and height to match");
        // Text elements would need a font when drawn, so only outlines pass, and the file must
        // stay under 8192 bytes.
        checker.expect(!text.contains("<text") && file.getSize() < 8192,
                       svg.fileName + ": outlines only, " + juce::String(file.getSize()) + " bytes");

        juce::MemoryBlock data;
        file.loadFileAsData(data);
        // Parses the same bytes a second time through JUCE's image-data path; this drawable is the
        // one kept in Resources.
        auto drawable = juce::Drawable::createFromImageData(data.getData(), data.getSize());

        if (drawable == nullptr)
        {
            checker.expect(false, svg.fileName + ": JUCE parses it");
            continue;
        }

        const auto bounds = drawable->getDrawableBounds();
        // The drawn content must be non-empty and lie wholly inside the view box.
        checker.expect(!bounds.isEmpty() && viewBox.contains(bounds),
                       svg.fileName + ": JUCE parses it, content " + describe(bounds));
        // The ratio of the two aspects must be within 2%: for the title the slot is 108/40 = 2.7,
        // so the content may run from about 2.646 to 2.754.
        checker.expect(std::abs(bounds.getAspectRatio() / svg.slotAspect - 1.0f) < 0.02f,
                       svg.fileName + ": content shaped like its panel slot (" +
                           juce::String(bounds.getAspectRatio(), 3) + ")");

        // Rendered at a known scale, the painted pixels tell where the drawing really is.
        const auto scale = 800.0f / viewBox.getWidth();
        // A fixed width of 800 px: the title's 1554.03 box scales by about 0.515 to 264 px high,
        // the 595.28 pages by about 1.344 to 1131 px.
        juce::Image rendered(juce::Image::ARGB, 800, juce::roundToInt(viewBox.getHeight() * scale), true);
        {
            juce::Graphics g(rendered);
            // Opacity 1, with the scale as the only transform, so drawable units map straight to
            // pixels.
            drawable->draw(g, 1.0f, juce::AffineTransform::scale(scale));
        }

        const auto ink = Ink::of(rendered, svg.colours);
        // Divides the pixel bounds by the scale, so ink positions are reported and compared in
        // view-box units.
        const auto inkBox = ink.bounds.toFloat() / scale;
        checker.expect(ink.offColour == 0,
                       svg.fileName + ": painted in its colours only, ink " + describe(inkBox));

        for (const auto& colour : svg.colours)
            checker.expect(countOpaque(rendered, colour) > 300,
                           svg.fileName + ": uses #" + colour.toDisplayString(false));

        if (svg.centredIcon)
        {
            // The centre offset must be under 5% of the box each way, e.g. under about 29.8 units
            // across a 595.28 wide page, and the glyph must be 25% to 50% of the page wide.
            const auto offCentre = inkBox.getCentre() - viewBox.getCentre();
            checker.expect(std::abs(offCentre.x) < 0.05f * viewBox.getWidth() &&
                               std::abs(offCentre.y) < 0.05f * viewBox.getHeight() &&
                               inkBox.getWidth() > 0.25f * viewBox.getWidth() &&
                               inkBox.getWidth() < 0.5f * viewBox.getWidth(),
                           svg.fileName + ": a glyph about a third of the page wide, near its centre");
        }
        else
        {
            checker.expect(inkBox.getWidth() > 0.7f * viewBox.getWidth() &&
                               inkBox.getHeight() > 0.7f * viewBox.getHeight(),
                           svg.fileName + ": lettering fills the view box");
        }

        // Moved into Resources only after every step above has run; a file that fails to parse
        // leaves no entry.
        resources.drawables[svg.fileName] = std::move(drawable);
    }

    // Checked on the raw text, since the stroke's exact width, colour and caps do not show in the
    // pixel tests.
    const auto muted = sourceDir.getChildFile("svg_HeadsetMuted.svg").loadFileAsString();
    checker.expect(muted.contains("stroke=\"#C9CACA\"") && muted.contains("stroke-width=\"27.3304\"") &&
                       muted.contains("stroke-linecap=\"round\""),
                   "svg_HeadsetMuted.svg: slash stroked #C9CACA, 27.3304 wide, round caps");

    const auto& d = resources.drawables;

    // Equal drawable bounds mean both pictures map into the panel's slot through the same
    // transform.
    if (d.count("svg_Headset.svg") != 0 && d.count("svg_HeadsetMuted.svg") != 0)
        checker.expect(d.at("svg_Headset.svg")->getDrawableBounds() ==
                           d.at("svg_HeadsetMuted.svg")->getDrawableBounds(),
                       "headsets: both stretch identically, so the headset does not move when muted");
}

//==============================================================================
/** True if the typeface has a real glyph for each non-space character. */
bool coversText(const juce::Typeface::Ptr& face, const juce::String& text)
{
    // On Linux JUCE's glyph numbers are the characters, and a missing one comes
    // back as the font's .notdef box; a private-use character shows what that is.
    juce::Path notdef;
    face->getOutlineForGlyph(0xe000, notdef);

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        // getAndAdvance decodes one full code point and moves past it, so characters outside the
        // basic plane are checked whole.
        const auto c = p.getAndAdvance();

        if (juce::CharacterFunctions::isWhitespace(c))
            continue;

        juce::Path outline;
        face->getOutlineForGlyph((int)c, outline);

        // A character fails if it has no outline, or if its outline, as path text, is identical to
        // the .notdef outline; the first failure ends the scan.
        if (outline.isEmpty() || outline.toString() == notdef.toString())
            return false;
    }

    return true;
}

// Lays the text on one line through JUCE's own layout and requires ink taller than 30% of the font
// height, e.g. more than 18 px at height 60. A face JUCE cannot lay out yields an empty path and
// fails.
bool setsText(const juce::Typeface::Ptr& face, const juce::String& text, float height)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(juce::Font(face).withHeight(height), text, 0.0f, 0.0f);

    juce::Path path;
    glyphs.createPath(path);
    return !path.isEmpty() && path.getBounds().getHeight() > height * 0.3f;
}

/** An OpenType file with CFF outlines: 'OTTO' first, and a 'CFF ' table. */
bool hasCffOutlines(const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    const auto* bytes = static_cast<const char*>(data.getData());

    // Fewer than 12 bytes cannot hold the offset table, and 'OTTO' as the first tag marks
    // CFF-flavoured OpenType.
    if (data.getSize() < 12 || juce::String(bytes, 4) != "OTTO")
        return false;

    // The table count is big-endian at bytes 4 and 5.
    const auto numTables = ((unsigned char)bytes[4] << 8) | (unsigned char)bytes[5];

    // Table records follow the 12-byte header, 16 bytes each with the tag first. The loop stops
    // before reading a tag past the end of the data, so a truncated file just returns false.
    for (int i = 0; i < numTables && 12 + (size_t)i * 16 + 4 <= data.getSize(); ++i)
        if (juce::String(bytes + 12 + i * 16, 4) == "CFF ")
            return true;

    return false;
}

// Loads and checks one font file, returning its typeface for Resources, or nullptr if JUCE cannot
// load it.
juce::Typeface::Ptr checkFont(Checker& checker, const juce::File& file, const juce::String& sample,
                              const juce::StringArray& words, float height, juce::int64 maxBytes)
{
    const auto name = file.getFileName();
    // A face with an empty name counts as not loaded, so no typeface goes back to the caller.
    auto face = loadTypeface(file);

    if (face == nullptr || face->getName().isEmpty())
    {
        checker.expect(false, name + ": JUCE loads it");
        return nullptr;
    }

    // The size limit comes from the caller: 40000 bytes for the display face and 64000 for the
    // menu face.
    checker.expect(hasCffOutlines(file) && file.getSize() <= maxBytes,
                   name + ": \"" + face->getName() + "\" " + face->getStyle() + ", CFF outlines, " +
                       juce::String(file.getSize()) + " bytes");
    checker.expect(coversText(face, sample), name + ": has a glyph for every character it should");
    // Shows that the coverage test can fail at all.
    checker.expect(!coversText(face, juce::String::charToString(0x0416)),
                   name + ": subset, no glyphs beyond it");

    // Each sample word is laid out at the caller's height: 60 for the display face, 14 for the
    // menu face.
    for (const auto& word : words)
        checker.expect(setsText(face, word, height),
                       name + ": sets \"" + word + "\" at height " + juce::String(height, 0));

    // For font_Display.otf the licence is expected at font_Display.LICENSE.txt beside it.
    const auto licence = file.getSiblingFile(file.getFileNameWithoutExtension() + ".LICENSE.txt");
    const auto licenceText = licence.loadFileAsString();
    checker.expect(licenceText.containsIgnoreCase("SIL OPEN FONT LICENSE") &&
                       licenceText.containsIgnoreCase("Copyright"),
                   name + ": licence beside it, " + licence.getFileName());
    // Returns the face even when later expectations fail, so Resources gets whatever typeface JUCE
    // could load.
    return face;
}

void checkFonts(Checker& checker, const juce::File& sourceDir, Resources& resources)
{
    std::cout << "Fonts" << std::endl;

    juce::String basicLatin;

    // U+0021 to U+007E are the 94 printable ASCII characters; space is left out, and coversText
    // would skip it anyway.
    for (juce::juce_wchar c = 0x21; c <= 0x7e; ++c)
        basicLatin += juce::String::charToString(c);

    resources.displayFace = checkFont(checker, sourceDir.getChildFile("font_Display.otf"), basicLatin,
                                      getDisplaySamples(), 60.0f, 40000);

    // The inverse test: the display face must have no glyphs for the menu sample.
    if (resources.displayFace != nullptr)
        checker.expect(!coversText(resources.displayFace, getMenuSample()), "font_Display.otf: Latin only");

    // The menu face must cover both the menu sample and basic Latin, and must set the sample and
    // the program's name at height 14.
    resources.menuFace =
        checkFont(checker, sourceDir.getChildFile("font_Menu.otf"), getMenuSample() + basicLatin,
                  {getMenuSample(), "Q5 Control Panel"}, 14.0f, 64000);
}

//==============================================================================
/** Alpha averaged over a grid of cells x cells squares: the shape of a picture
    at a coarse scale, comparable across pixel sizes. */
std::vector<double> coarseAlpha(const juce::Image& image, int cells)
{
    // Samples a fixed 256 x 256 grid of points however big the picture is, so a 16 px and a 256 px
    // picture give comparable cells.
    constexpr int samplesPerCell = 32;
    const auto samples = cells * samplesPerCell;
    std::vector<double> grid((size_t)(cells * cells), 0.0);

    for (int v = 0; v < samples; ++v)
    {
        // Each sample sits at the centre of its slice, e.g. with 256 samples over 16 rows, sample
        // 0 reads row 0 and sample 255 reads row 15.
        const auto y = (int)(((double)v + 0.5) * image.getHeight() / samples);

        for (int u = 0; u < samples; ++u)
        {
            const auto x = (int)(((double)u + 0.5) * image.getWidth() / samples);
            // Integer division puts 32 consecutive samples into each cell along both axes.
            grid[(size_t)((v / samplesPerCell) * cells + u / samplesPerCell)] +=
                image.getPixelAt(x, y).getAlpha();
        }
    }

    // Each cell has summed 32 x 32 = 1024 alphas, so this gives its mean, 0 to 255.
    for (auto& cell : grid)
        cell /= samplesPerCell * samplesPerCell;

    return grid;
}

/** Mean difference in alpha, 0 to 255, between two pictures seen on a grid of
    8 x 8 cells. */
double coarseAlphaDifference(const juce::Image& a, const juce::Image& b)
{
    const auto ga = coarseAlpha(a, 8), gb = coarseAlpha(b, 8);
    double sum = 0.0;

    for (size_t i = 0; i < ga.size(); ++i)
        sum += std::abs(ga[i] - gb[i]);

    // Averaged over the 64 cells, e.g. one cell fully opaque in one picture and clear in the other
    // gives 255 / 64, about 4.
    return sum / (double)ga.size();
}

/** Pixels of two pictures of one size that differ in any channel. */
int differingPixels(const juce::Image& a, const juce::Image& b)
{
    // Compares full ARGB values exactly, with no tolerance; the sizes must match.
    jassert(a.getBounds() == b.getBounds());
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y).getARGB() != b.getPixelAt(x, y).getARGB())
                ++count;

    return count;
}

/** How much of the disc, 0 to 1, is see-through: the knocked out ring and mark. */
double clearShareInside(const juce::Image& image)
{
    // The disc is taken as the circle of radius 0.45 times the width about the centre, e.g. 14.4
    // px on a 32 px picture.
    const auto c = image.getBounds().toFloat().getCentre();
    const auto r = 0.45f * (float)image.getWidth();
    double clear = 0.0;
    int inside = 0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Uses pixel centres, so a pixel counts as inside when its centre falls within the
            // radius.
            if (juce::Point<float>((float)x + 0.5f, (float)y + 0.5f).getDistanceFrom(c) < r)
            {
                // Adds each pixel's transparency, so a half-covered pixel contributes 0.5.
                clear += (255 - image.getPixelAt(x, y).getAlpha()) / 255.0;
                ++inside;
            }
        }
    }

    // Zero when no pixel centre falls inside.
    return inside > 0 ? clear / inside : 0.0;
}

/** WCAG's contrast ratio between an opaque colour and a ground. */
double contrast(juce::Colour a, juce::Colour b)
{
    // Relative luminance by the WCAG formula: each channel is linearised, then weighted by 0.2126,
    // 0.7152 and 0.0722.
    const auto luminance = [](juce::Colour c)
    {
        const auto channel = [](juce::uint8 v)
        {
            const auto x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.getRed()) + 0.7152 * channel(c.getGreen()) + 0.0722 * channel(c.getBlue());
    };
    const auto la = luminance(a), lb = luminance(b);
    // Lighter over darker, each plus 0.05, so the ratio runs from 1 to 21; white on black gives
    // 1.05 / 0.05 = 21. The order of the arguments does not matter.
    return (juce::jmax(la, lb) + 0.05) / (juce::jmin(la, lb) + 0.05);
}

/** The share of a picture's painted pixels that, laid over a ground, stand
    out from it by at least 3:1: what a person can make out of an icon. */
double legibleShare(const juce::Image& image, juce::Colour ground)
{
    // Only pixels with alpha 128 or more count as painted. Each is blended onto the ground first,
    // so a partly covered pixel is judged as it would be seen.
    int painted = 0, legible = 0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            if (c.getAlpha() < 128)
                continue;
            ++painted;
            legible += contrast(ground.overlaidWith(c), ground) >= 3.0 ? 1 : 0;
        }
    }
    // Zero for a picture with nothing painted.
    return painted > 0 ? (double)legible / painted : 0.0;
}

/** The tray's renditions beside the tray icon: one for dark bars, one for
    any bar, and the symbolic one that hosts colour themselves. */
void checkTrayRenditions(Checker& checker, const juce::File& sourceDir, Resources& resources)
{
    // All three pictures come from checkPngs through Resources. If any of them did not load,
    // nothing here is checked and no problem is counted.
    const auto& tray = resources.images["img_TrayIcon.png"];
    const auto& light = resources.images["img_TrayIconLight.png"];
    const auto& twoTone = resources.images["img_TrayIconTwoTone.png"];
    if (!tray.isValid() || !light.isValid() || !twoTone.isValid())
        return;

    // Formats a legible share as a whole percentage for the messages, e.g. 0.934 becomes 93%.
    const auto share = [](const juce::Image& image, juce::uint32 ground)
    { return juce::String(legibleShare(image, juce::Colour(ground)) * 100.0, 0) + "%"; };
    const auto black = 0xff000000, darkGrey = 0xff2e3436, white = 0xffffffff;

    // The plain tray icon is meant for light bars, so it is measured on white only.
    checker.expect(legibleShare(tray, juce::Colour(white)) > 0.9,
                   "tray icon: legible on a white bar, " + share(tray, white) + " of it at 3:1");
    // The light rendition must be bright (some channel at 0xE0 or more) and keep nearly the tray
    // icon's alpha shape (coarse difference under 1 of 255). It must also be legible on black and
    // on #2e3436.
    checker.expect(Ink::of(light).maxLevel >= 0xe0 && coarseAlphaDifference(light, tray) < 1.0 &&
                       legibleShare(light, juce::Colour(black)) > 0.9 &&
                       legibleShare(light, juce::Colour(darkGrey)) > 0.9,
                   "light tray icon: the tray icon's shape in light grey, at 3:1 on black " +
                       share(light, black) + ", on #2e3436 " + share(light, darkGrey));

    // On any bar a good part of it stands out: the disc on light bars, the
    // ring and the mark on dark ones.
    const auto anyBar = [&](juce::uint32 ground)
    { return legibleShare(twoTone, juce::Colour(ground)) > 0.2; };
    // The two-tone picture's ink must span at least 60 px each way, wider than the 32 px tray
    // picture.
    const auto disc = Ink::of(twoTone).bounds;
    checker.expect(disc.getWidth() >= 60 && disc.getHeight() >= 60 && anyBar(black) && anyBar(darkGrey) &&
                       anyBar(white) && anyBar(0xffd0d0d0),
                   "two-tone tray icon: a disc of " + juce::String(disc.getWidth()) +
                       " px, at 3:1 on black " + share(twoTone, black) + ", on #2e3436 " +
                       share(twoTone, darkGrey) + ", on white " + share(twoTone, white) + ", on #d0d0d0 " +
                       share(twoTone, 0xffd0d0d0));

    // The symbolic icon is the same emblem inside a rim: drawn at 32 px it
    // is a disc as wide as the tray icon's, with about as much of it cut out
    // (overlapping glyph outlines would fill cut-outs under the even-odd
    // rule).
    const auto file = sourceDir.getChildFile(symbolicIconFileName());
    // Loaded as text so the markup tests below can search it; a file that fails to parse leaves
    // drawable null, and the check fails.
    const auto text = file.loadFileAsString();
    std::unique_ptr<juce::Drawable> drawable;
    if (auto xml = juce::parseXML(text))
        drawable = juce::Drawable::createFromSVG(*xml);
    juce::Image drawn(juce::Image::ARGB, 32, 32, true);
    if (drawable != nullptr)
    {
        juce::Graphics g(drawn);
        // The symbolic icon's 16-unit view box is doubled to fill the 32 x 32 picture, the tray
        // icon's size.
        drawable->draw(g, 1.0f, juce::AffineTransform::scale(2.0f));
    }
    // The two ink rectangles must match exactly, pixel for pixel.
    const auto silhouette = Ink::of(drawn).bounds, trayBounds = Ink::of(tray).bounds;
    const auto cutOut = clearShareInside(drawn), trayCutOut = clearShareInside(tray);
    // The cut-out share must lie between 70% and 100% of the tray icon's, e.g. for a tray share of
    // 30% the symbolic one must be over 21% and under 30%.
    checker.expect(
        drawable != nullptr && silhouette == trayBounds && cutOut > 0.7 * trayCutOut && cutOut < trayCutOut &&
            text.contains("fill-rule=\"evenodd\"") && text.contains("class=\"ColorScheme-Text\"") &&
            text.contains("viewBox=\"0 0 16 16\""),
        juce::String(symbolicIconFileName()) + ": even-odd shapes on a 16 px grid, at 32 px painted " +
            describe(silhouette.toFloat()) + " as the tray icon, " + juce::String(cutOut * 100.0, 1) +
            "% of the disc cut out (tray icon " + juce::String(trayCutOut * 100.0, 1) + "%)");
}
//==============================================================================
/** Grounds an icon is seen on: black, a dark theme's grey, mid grey, a light
    theme's grey and white. */
const std::vector<juce::uint32>& getIconGrounds()
{
    // Ordered dark to light; checkIcons measures every icon size on each of them.
    static const std::vector<juce::uint32> grounds{0xff000000, 0xff2e3436, 0xff808080, 0xffd0d0d0,
                                                   0xffffffff};
    return grounds;
}

/** How much of an icon's outline stands out from a ground: along 72 rays
    from the centre, walking inwards, the share of rays on which the icon laid
    over the ground first reaches 3:1 against it within the outer 30% of the
    radius. */
double outlineShare(const juce::Image& image, juce::Colour ground)
{
    // Half the width serves as both the centre and the outer radius, so the picture is treated as
    // square.
    const auto half = image.getWidth() * 0.5;
    constexpr int rays = 72;
    int found = 0;

    for (int i = 0; i < rays; ++i)
    {
        const auto angle = juce::MathConstants<double>::twoPi * i / rays;

        // Walks inward in 0.1 px steps from the edge to 70% of the radius, e.g. from 16 down to
        // 11.2 on a 32 px icon, about 49 samples per ray.
        for (auto r = half; r >= 0.7 * half; r -= 0.1)
        {
            // Clamped because r equal to half puts the angle-0 sample one pixel past the right
            // edge.
            const auto x = juce::jlimit(0, image.getWidth() - 1, (int)std::floor(half + r * std::cos(angle)));
            const auto y =
                juce::jlimit(0, image.getHeight() - 1, (int)std::floor(half + r * std::sin(angle)));

            // A ray counts once, at its first sample that reaches 3:1; rays that never do count
            // against the share.
            if (contrast(ground.overlaidWith(image.getPixelAt(x, y)), ground) >= 3.0)
            {
                ++found;
                break;
            }
        }
    }

    // E.g. 65 of 72 rays found gives about 0.90, the least checkIcons accepts.
    return (double)found / rays;
}

/** Inside an icon's disc (within 0.7 of its half width): whether every pixel
    is opaque, and the share of them at 3:1 or more against the darkest. */
struct InsideDisc
{
    bool opaque = true;
    double standingOut = 0.0;
};

InsideDisc insideDisc(const juce::Image& image)
{
    const auto c = image.getBounds().toFloat().getCentre();
    // 0.35 of the width is 0.7 of the half width, e.g. 11.2 px on a 32 px icon.
    const auto r = 0.35f * (float)image.getWidth();
    std::vector<juce::Colour> pixels;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (juce::Point<float>((float)x + 0.5f, (float)y + 0.5f).getDistanceFrom(c) < r)
                pixels.push_back(image.getPixelAt(x, y));

    InsideDisc result;

    // An empty pixel list leaves opaque true and standingOut at 0.
    if (pixels.empty())
        return result;

    // Darkest is the pixel with the least contrast against black, that is the lowest luminance;
    // alpha plays no part in the choice.
    auto darkest = pixels.front();

    for (const auto& p : pixels)
    {
        result.opaque = result.opaque && p.getAlpha() == 255;
        if (contrast(p, juce::Colours::black) < contrast(darkest, juce::Colours::black))
            darkest = p;
    }

    // Counts the pixels at 3:1 or more against the darkest one, which shows how much of the ring
    // and mark stands out from the disc.
    const auto standing = std::count_if(pixels.begin(), pixels.end(),
                                        [&](juce::Colour p) { return contrast(p, darkest) >= 3.0; });
    result.standingOut = (double)standing / (double)pixels.size();
    return result;
}

/** The share of a picture's well covered pixels that are strongly coloured. */
double saturatedShare(const juce::Image& image)
{
    int painted = 0, saturated = 0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            if (p.getAlpha() < 128)
                continue;
            ++painted;
            // A pixel counts as strongly coloured at saturation 0.6 or more and brightness 0.4 or
            // more, so dark or greyish pixels do not count.
            saturated += p.getSaturation() >= 0.6f && p.getBrightness() >= 0.4f ? 1 : 0;
        }
    }

    return painted > 0 ? (double)saturated / painted : 0.0;
}

// A measure for coarseDifference: plain alpha, 0 to 255.
double alphaOf(juce::Colour c)
{
    return c.getAlpha();
}

/** Lightness over a black ground, 0 to 255. */
double lightnessOf(juce::Colour c)
{
    // Composited on black first, so a transparent pixel reads 0 and a half-covered white one about
    // half as light as opaque white.
    return juce::Colours::black.overlaidWith(c).getPerceivedBrightness() * 255.0;
}

/** Mean difference, on the scale of the measure, between two pictures seen
    on a grid of 8 x 8 cells: whether they are the same picture, whatever
    their pixel sizes. */
double coarseDifference(const juce::Image& a, const juce::Image& b, double (*measure)(juce::Colour))
{
    // The same 256 x 256 sample grid as coarseAlpha, generalised to any per-pixel measure passed
    // as a function pointer.
    constexpr int cells = 8, samplesPerCell = 32, samples = cells * samplesPerCell;
    const auto grid = [&](const juce::Image& image)
    {
        std::vector<double> sums((size_t)(cells * cells), 0.0);
        for (int v = 0; v < samples; ++v)
        {
            const auto y = (int)(((double)v + 0.5) * image.getHeight() / samples);
            for (int u = 0; u < samples; ++u)
            {
                const auto x = (int)(((double)u + 0.5) * image.getWidth() / samples);
                sums[(size_t)((v / samplesPerCell) * cells + u / samplesPerCell)] +=
                    measure(image.getPixelAt(x, y));
            }
        }
        return sums;
    };
    const auto ga = grid(a), gb = grid(b);
    double sum = 0.0;

    for (size_t i = 0; i < ga.size(); ++i)
        sum += std::abs(ga[i] - gb[i]) / (samplesPerCell * samplesPerCell);

    // The result is the mean cell difference on the measure's own scale, e.g. 0 to 255 for alphaOf
    // or lightnessOf.
    return sum / (double)ga.size();
}

/** Mean difference per channel, 0 to 255, of two pictures of one size. */
double meanDifference(const juce::Image& a, const juce::Image& b)
{
    jassert(a.getBounds() == b.getBounds());
    double sum = 0.0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            // Premultiplied values make fully transparent pixels equal whatever colour they
            // nominally hold, and weight colour differences by coverage.
            const auto pp = p.getPixelARGB(), qq = q.getPixelARGB(); // premultiplied, as drawn
            sum += std::abs(pp.getAlpha() - qq.getAlpha()) + std::abs(pp.getRed() - qq.getRed()) +
                   std::abs(pp.getGreen() - qq.getGreen()) + std::abs(pp.getBlue() - qq.getBlue());
        }
    }

    // Divides by four channels times the pixel count, so a result of 1 means the channels differ
    // by 1 on average.
    return sum / (4.0 * a.getWidth() * a.getHeight());
}

/** The scalable icon: one picture with the PNGs, drawn at each of their sizes. */
void checkScalableIcon(Checker& checker, const juce::File& file, const std::map<int, juce::Image>& icons)
{
    const auto text = file.loadFileAsString();
    std::unique_ptr<juce::Drawable> drawable;
    const auto xml = juce::parseXML(text);
    if (xml != nullptr)
        drawable = juce::Drawable::createFromSVG(*xml);

    // The tests on xml only run once drawable exists, which needs xml to have parsed. The view box
    // must be 0 0 256 256, and the file must hold no text and no embedded images.
    checker.expect(drawable != nullptr && xml->getStringAttribute("viewBox") == "0 0 256 256" &&
                       !text.contains("<text") && !text.contains("<image"),
                   file.getFileName() + ": an SVG of outlines on a 256 px view box, " +
                       juce::String(file.getSize()) + " bytes");

    if (drawable == nullptr)
        return;

    juce::StringArray differences;
    auto worst = 0.0;

    // The map is keyed by size, so sizes are visited from smallest to largest.
    for (const auto& [size, png] : icons)
    {
        juce::Image drawn(juce::Image::ARGB, size, size, true);
        {
            juce::Graphics g(drawn);
            // Scales the 256-unit view box to the PNG's size, e.g. by 0.25 for the 64 px PNG.
            drawable->draw(g, 1.0f, juce::AffineTransform::scale((float)size / 256.0f));
        }
        // Below 32 px the PNGs are hinted: their thin parts keep a width of
        // their own. Those are the same picture seen coarsely.
        const auto difference =
            size >= 32 ? meanDifference(drawn, png) : coarseDifference(drawn, png, lightnessOf) / 25.0;
        // Below 32 px the coarse lightness difference is divided by 25 so one threshold serves
        // both cases; a coarse difference of 12.5, say, reports 0.5. The worst over all sizes must
        // stay under 1.
        worst = juce::jmax(worst, difference);
        differences.add(juce::String(size) + " px " + juce::String(difference, 2));
    }

    // An empty map fails this check, since then nothing was compared.
    checker.expect(!icons.empty() && worst < 1.0,
                   file.getFileName() +
                       ": drawn at each size it is that size's PNG (mean difference per "
                       "channel under 1; below 32 px coarse lightness under 25, as 1) " +
                       differences.joinIntoString(", "));
}

// Assembles count bytes least significant first, e.g. {0x01, 0x02} gives 0x0201 = 513.
juce::uint32 littleEndian(const juce::uint8* bytes, int count)
{
    juce::uint32 value = 0;
    for (int i = count; --i >= 0;)
        value = (value << 8) | bytes[i];
    return value;
}

/** One image of an .ico file, decoded: from its PNG, or from its 32-bit
    bottom-up BGRA bitmap (the AND mask after it is left aside). Invalid if it
    is neither. */
juce::Image decodeIcoImage(const juce::uint8* data, size_t length, int width, int height, bool& isPng)
{
    // The eight-byte PNG signature marks an embedded PNG, which is handed whole to JUCE's PNG
    // decoder.
    isPng = length > 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;

    if (isPng)
        return juce::PNGImageFormat().decodeImage(
            *std::make_unique<juce::MemoryInputStream>(data, length, false));

    // A bitmap entry must open with a 40-byte BITMAPINFOHEADER. Its width must match the
    // directory, its height must be twice the icon's (colour rows plus mask rows), and it needs 32
    // bits per pixel and room for width x height x 4 colour bytes. Anything else gives an invalid
    // image.
    if (length < 40 || littleEndian(data, 4) != 40 || (int)littleEndian(data + 4, 4) != width ||
        (int)littleEndian(data + 8, 4) != 2 * height || littleEndian(data + 14, 2) != 32 ||
        length < 40 + (size_t)(width * height * 4))
        return {};

    juce::Image image(juce::Image::ARGB, width, height, true);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Rows are stored bottom-up, so picture row y comes from stored row height - 1 - y, at
            // 4 bytes per pixel after the header.
            const auto* p = data + 40 + ((size_t)(height - 1 - y) * (size_t)width + (size_t)x) * 4;
            // Stored order is blue, green, red, alpha, while Colour takes red, green, blue, alpha.
            image.setPixelAt(x, y, juce::Colour(p[2], p[1], p[0], p[3]));
        }
    }

    return image;
}

/** The Windows icon: exactly its sizes, each the PNG of that size pixel for
    pixel, 32-bit, and the largest stored as PNG. */
void checkWindowsIcon(Checker& checker, const juce::File& file, const std::map<int, juce::Image>& icons)
{
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    const auto* bytes = static_cast<const juce::uint8*>(data.getData());
    const auto size = data.getSize();
    // The image count is the little-endian word at byte 4; a file under 6 bytes counts as holding
    // 0 images.
    const auto count = size >= 6 ? (int)littleEndian(bytes + 4, 2) : 0;
    // The header needs reserved word 0, type 1 (icon), and room for 16 bytes of directory per
    // image.
    const auto headerOk =
        size >= 6 + (size_t)count * 16 && littleEndian(bytes, 2) == 0 && littleEndian(bytes + 2, 2) == 1;
    checker.expect(headerOk, file.getFileName() + ": an icon file of " + juce::String(count) + " images, " +
                                 juce::String((juce::int64)size) + " bytes");

    if (!headerOk)
        return;

    juce::Array<int> found;

    for (int i = 0; i < count; ++i)
    {
        const auto* entry = bytes + 6 + i * 16;
        // A size byte of 0 stands for 256, as in the ICO format.
        const auto width = entry[0] == 0 ? 256 : entry[0], height = entry[1] == 0 ? 256 : entry[1];
        // Bytes 8 and 12 of an entry hold the image's data length and its offset from the start of
        // the file.
        const auto length = littleEndian(entry + 8, 4), offset = littleEndian(entry + 12, 4);
        const auto name = file.getFileName() + ": " + juce::String(width) + " x " + juce::String(height);
        // Recorded before the checks below, so even a rejected entry appears in the size list
        // compared at the end.
        found.add(width);

        // An entry must lie within the file, be square and match one of the PNG sizes that loaded;
        // otherwise it is reported and skipped.
        if ((size_t)offset + length > size || width != height || icons.count(width) == 0)
        {
            checker.expect(false, name + ": within the file and one of the PNGs' sizes");
            continue;
        }

        bool isPng = false;
        const auto image = decodeIcoImage(bytes + offset, length, width, height, isPng);
        const auto& png = icons.at(width);
        // -1 stands for an image that did not decode or came out another size, and it fails the
        // comparison with 0.
        const auto differing =
            image.isValid() && image.getBounds() == png.getBounds() ? differingPixels(image, png) : -1;
        // Every pixel must equal the PNG's exactly, and the entry's bit count at byte 6 must be
        // 32. Only the 256 px entry may be stored as PNG.
        checker.expect(differing == 0 && littleEndian(entry + 6, 2) == 32 && isPng == (width == 256),
                       name + (isPng ? ", PNG" : ", 32-bit bitmap") + ", " + juce::String(length) +
                           " bytes: the PNG of that size, " + juce::String(differing) + " px differ");
    }

    juce::Array<int> wanted;
    juce::StringArray listed;
    for (const auto s : getWindowsIconSizes())
        wanted.add(s);
    // The found sizes are sorted, and juce::Array equality compares element by element. The check
    // therefore passes only if getWindowsIconSizes lists the same sizes in ascending order, with
    // the same repeats.
    found.sort();
    for (const auto s : found)
        listed.add(juce::String(s));
    checker.expect(found == wanted, file.getFileName() + ": sizes " + listed.joinIntoString(" "));
}
} // namespace

//==============================================================================
juce::String iconFileName(int size)
{
    // E.g. 48 gives 48x48.png.
    return juce::String(size) + "x" + juce::String(size) + ".png";
}

int checkIcons(const juce::File& iconDir, const juce::File& sourceDir)
{
    Checker checker;
    std::cout << "Program icons" << std::endl;

    // The tray picture is loaded only to confirm that the 32 px program icon is a different
    // picture.
    const auto tray = juce::ImageFileFormat::loadFrom(sourceDir.getChildFile("img_TrayIcon.png"));
    // The 32 px icon is the reference for every other size. If it is missing, the comparisons are
    // skipped, but each size's own checks still run.
    const auto reference = juce::ImageFileFormat::loadFrom(iconDir.getChildFile(iconFileName(32)));
    const auto referenceOk = reference.isValid() && reference.getWidth() == 32 && reference.getHeight() == 32;
    checker.expect(referenceOk, "the 32 px icon, which the others are measured against, loads");
    std::map<int, juce::Image> icons;

    // Each size in getIconSizes is checked on its own; a failure at one size does not stop the
    // others.
    for (const auto size : getIconSizes())
    {
        const auto name = iconFileName(size);
        const auto file = iconDir.getChildFile(name);
        const auto image = juce::ImageFileFormat::loadFrom(file);

        if (!image.isValid())
        {
            checker.expect(false, name + ": loads");
            continue;
        }

        checker.expect(isRgba8(file),
                       name + ": 8-bit RGBA, not interlaced, " + juce::String(file.getSize()) + " bytes");
        checker.expect(image.getWidth() == size && image.getHeight() == size,
                       name + ": " + juce::String(image.getWidth()) + " x " +
                           juce::String(image.getHeight()));

        // A picture of the wrong size is reported above and left out of the map, so the scalable
        // and Windows checks never compare against it.
        if (image.getWidth() != size || image.getHeight() != size)
            continue;

        icons[size] = image;
        // 15/16 of the size in integers is 30 of 32 or 240 of 256. The ink must also be centred to
        // the integer pixel.
        const auto ink = Ink::of(image);
        // The rim keeps a margin of half a pixel in 32.
        checker.expect(cornersClear(image) && ink.bounds.getWidth() >= size * 15 / 16 &&
                           ink.bounds.getHeight() >= size * 15 / 16 &&
                           ink.bounds.getCentre() == image.getBounds().getCentre(),
                       name + ": a round icon filling the picture, painted " +
                           describe(ink.bounds.toFloat()));

        // Its outline stands out on light and dark grounds alike.
        juce::StringArray shares;
        // Starts at 1 and keeps the smallest share, so a single poor ground fails the size.
        auto worstShare = 1.0;
        for (const auto ground : getIconGrounds())
        {
            const auto share = outlineShare(image, juce::Colour(ground));
            worstShare = juce::jmin(worstShare, share);
            shares.add("#" + juce::Colour(ground).toDisplayString(false).toLowerCase() + " " +
                       juce::String(juce::roundToInt(share * 100.0)) + "%");
        }
        checker.expect(worstShare >= 0.9, name + ": its outline at 3:1 on every ground, share of it " +
                                              shares.joinIntoString(", "));

        // Nothing of the ground shows through the disc, so the emblem on it
        // looks the same everywhere.
        const auto inside = insideDisc(image);
        // Over 15% of the inner disc must be at 3:1 against its darkest pixel, and no inner pixel
        // may be even partly transparent.
        checker.expect(inside.opaque && inside.standingOut > 0.15,
                       name + ": the disc opaque, its ring and mark at 3:1 against it over " +
                           juce::String(inside.standingOut * 100.0, 1) + "% of it");

        const auto colourful = saturatedShare(image);
        // Over 5% of the well covered pixels must be strongly coloured.
        checker.expect(colourful > 0.05,
                       name + ": in colour, " + juce::String(colourful * 100.0, 1) + "% of it saturated");

        // Without a usable reference, the comparisons below are skipped for every size.
        if (!referenceOk)
            continue;

        if (size == 32)
        {
            // The tray keeps its own picture, drawn for bars.
            const auto differing = tray.isValid() && tray.getBounds() == image.getBounds()
                                       ? differingPixels(image, tray)
                                       : size * size;
            // More than half of the 1024 pixels must differ; if the tray picture is missing or
            // another size, all of them count as differing.
            checker.expect(differing > size * size / 2,
                           name + ": not the tray icon, " + juce::String(differing) + " px differ");
            continue;
        }

        // Seen coarsely, every size is the same picture.
        const auto alpha = coarseDifference(image, reference, alphaOf);
        const auto light = coarseDifference(image, reference, lightnessOf);
        // Thresholds on the 0 to 255 scale: on average per cell, alpha under 10 and lightness
        // under 25.
        checker.expect(alpha < 10.0 && light < 25.0,
                       name + ": the 32 px icon's picture, mean difference in alpha " +
                           juce::String(alpha, 1) + ", in lightness " + juce::String(light, 1));

        // Antialiased edges are about a pixel wide in a drawing, so their
        // pixels grow with the size; an enlargement blurs them wider.
        if (size > 32)
        {
            // Edge pixels per unit of size, relative to the 32 px icon. For example, 60 edge
            // pixels at 32 is 1.875 per unit; a 64 px icon with 130 has 2.03 per unit, a widening
            // of 1.08.
            const auto widening = ((double)ink.partial / size) / ((double)Ink::of(reference).partial / 32.0);
            checker.expect(widening < 1.3, name + ": drawn, not enlarged, edges " +
                                               juce::String(widening, 2) + " times as wide as at 32 px");
        }
    }

    // Counts every PNG in the folder, not only the expected names, so a stray file also fails.
    const auto files = iconDir.findChildFiles(juce::File::findFiles, false, "*.png");
    checker.expect(files.size() == (int)getIconSizes().size(),
                   juce::String(files.size()) + " icon files in " + iconDir.getFullPathName());

    // Both take the map of correctly sized PNGs built above; a size that failed to load is simply
    // absent from it.
    checkScalableIcon(checker, iconDir.getChildFile(scalableIconFileName()), icons);
    checkWindowsIcon(checker, iconDir.getChildFile(windowsIconFileName()), icons);

    std::cout << (checker.problems == 0 ? juce::String("All icons check out.")
                                        : juce::String(checker.problems) + " problem(s) found.")
              << std::endl;
    // The problem count doubles as the result; 0 means every expectation held.
    return checker.problems;
}

//==============================================================================
bool Resources::isComplete() const
{
    // True when every asset and every SVG has an entry and both faces loaded.
    return images.size() == getPngAssets().size() && drawables.size() == getSvgExpectations().size() &&
           displayFace != nullptr && menuFace != nullptr;
}

// The bytes are UTF-8, so they go through CharPointer_UTF8; juce::String would take a plain char
// pointer as ASCII.
juce::String getMenuSample()
{
    // The settings item and the tray menu's two items, in Chinese.
    return juce::String(
        juce::CharPointer_UTF8("\xe5\xbc\x80\xe6\x9c\xba\xe8\x87\xaa\xe5\x8a\xa8\xe5\x90\xaf\xe5\x8a\xa8"
                               "\xe6\x98\xbe\xe7\xa4\xba\xe9\x80\x80\xe5\x87\xba"));
}

juce::StringArray getDisplaySamples()
{
    // The words checkFonts sets in the display face at height 60.
    return {"INST", "LINE", "MIC/LINE", "PAD", "-12.5", "0.0", "26.0"};
}

int checkResources(const juce::File& sourceDir, Resources& resources)
{
    Checker checker;
    // Order matters: checkTrayRenditions reads the images that checkPngs stored.
    checkPngs(checker, sourceDir, resources);
    checkSvgs(checker, sourceDir, resources);
    checkFonts(checker, sourceDir, resources);
    checkTrayRenditions(checker, sourceDir, resources);

    const auto files = sourceDir.findChildFiles(juce::File::findFiles, false, "*.png;*.svg;*.otf");
    // Exactly 16 PNG, SVG and OTF files may sit at the top of sourceDir, so an extra or a missing
    // file is a problem.
    checker.expect(files.size() == 16,
                   juce::String(files.size()) + " resource files in " + sourceDir.getFullPathName());

    std::cout << (checker.problems == 0 ? juce::String("All resources check out.")
                                        : juce::String(checker.problems) + " problem(s) found.")
              << std::endl;
    return checker.problems;
}
} // namespace artwork
