#include "panel/PanelArtwork.h"

#include "panel/AreaAverage.h"
#include "panel/DisplayTypeface.h"
#include "panel/PngDecoder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <BinaryData.h>
#include <Renditions.h>

#include <future>
#include <optional>
#include <map>
#include <vector>

namespace
{
struct Picture
{
    const char* data;
    int size;
};

// Made without the framework's loader, which would scan the system's fonts.
juce::Typeface::Ptr loadDisplayTypeface()
{
    return makeTypefaceFromFontData(BinaryData::font_Display_otf,
                                    static_cast<size_t>(BinaryData::font_Display_otfSize));
}

const char* bytes(const unsigned char* data)
{
    return reinterpret_cast<const char*>(data);
}

struct Versions
{
    Picture rendition1x, rendition2x, original;
};

Versions versionsOf(PanelArtwork::Picture which)
{
    using P = PanelArtwork::Picture;
    switch (which)
    {
    case P::background:
        return {{bytes(Renditions::img_Background_1x_png), Renditions::img_Background_1x_pngSize},
                {bytes(Renditions::img_Background_2x_png), Renditions::img_Background_2x_pngSize},
                {BinaryData::img_Background_png, BinaryData::img_Background_pngSize}};
    case P::knobRing:
        return {{bytes(Renditions::img_KnobRing_1x_png), Renditions::img_KnobRing_1x_pngSize},
                {bytes(Renditions::img_KnobRing_2x_png), Renditions::img_KnobRing_2x_pngSize},
                {BinaryData::img_KnobRing_png, BinaryData::img_KnobRing_pngSize}};
    case P::disconnectGrey:
        return {{bytes(Renditions::img_Banner_DisconnectGrey_1x_png),
                 Renditions::img_Banner_DisconnectGrey_1x_pngSize},
                {bytes(Renditions::img_Banner_DisconnectGrey_2x_png),
                 Renditions::img_Banner_DisconnectGrey_2x_pngSize},
                {BinaryData::img_Banner_DisconnectGrey_png, BinaryData::img_Banner_DisconnectGrey_pngSize}};
    case P::disconnectBanner:
        break;
    }
    return {{bytes(Renditions::img_Banner_Disconnect_1x_png), Renditions::img_Banner_Disconnect_1x_pngSize},
            {bytes(Renditions::img_Banner_Disconnect_2x_png), Renditions::img_Banner_Disconnect_2x_pngSize},
            {BinaryData::img_Banner_Disconnect_png, BinaryData::img_Banner_Disconnect_pngSize}};
}

// A scale within this of 1 or 2 is taken for it: the renditions' pixels.
constexpr float scaleTolerance = 0.001f;

Picture versionFor(PanelArtwork::Picture which, float scale)
{
    const auto versions = versionsOf(which);
    if (scale <= 1.0f + scaleTolerance)
        return versions.rendition1x;
    if (scale <= 2.0f + scaleTolerance)
        return versions.rendition2x;
    return versions.original;
}

// Two workers: the background is the largest picture; the other takes the
// rest and the display typeface.
std::vector<Picture> backgroundGroup(float scale)
{
    return {versionFor(PanelArtwork::Picture::background, scale)};
}

std::vector<Picture> otherGroup(float scale)
{
    return {versionFor(PanelArtwork::Picture::disconnectGrey, scale),
            versionFor(PanelArtwork::Picture::knobRing, scale),
            versionFor(PanelArtwork::Picture::disconnectBanner, scale)};
}

// Pending work, kept until it is taken or JUCE shuts down, so no image or
// typeface outlives the framework.
class Preloads final : public juce::DeletedAtShutdown
{
public:
    ~Preloads() override { clearSingletonInstance(); }

    void start(float scale)
    {
        std::promise<juce::Typeface::Ptr> typefacePromise;
        typeface = typefacePromise.get_future().share();
        startWorker(backgroundGroup(scale), {});
        startWorker(otherGroup(scale), std::move(typefacePromise));
    }

    // The decoded image if data is being preloaded, otherwise a null image.
    juce::Image take(const char* data)
    {
        const auto found = pending.find(data);
        if (found == pending.end())
            return {};
        auto image = found->second.get();
        pending.erase(found);
        return image;
    }

    juce::Typeface::Ptr displayTypeface() { return typeface.get(); }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(Preloads)

private:
    // The typeface, when promised, is made first: the panel needs it before
    // the later pictures. Each picture gets its own future, so the panel can
    // take the first while the worker still decodes the next one.
    void startWorker(const std::vector<Picture>& pictures,
                     std::optional<std::promise<juce::Typeface::Ptr>> font)
    {
        std::vector<std::promise<juce::Image>> promises(pictures.size());
        for (size_t i = 0; i < pictures.size(); ++i)
            pending.emplace(pictures[i].data, promises[i].get_future());

        workers.push_back(std::async(
            std::launch::async,
            [pictures, promises = std::move(promises), font = std::move(font)]() mutable
            {
                if (font.has_value())
                    font->set_value(loadDisplayTypeface());
                for (size_t i = 0; i < pictures.size(); ++i)
                    promises[i].set_value(decodePng(pictures[i].data, static_cast<size_t>(pictures[i].size)));
            }));
    }

    std::map<const char*, std::future<juce::Image>> pending;
    std::shared_future<juce::Typeface::Ptr> typeface;
    // Destroying one of these waits for its worker to finish.
    std::vector<std::future<void>> workers;
};

JUCE_IMPLEMENT_SINGLETON(Preloads)

// Decoded pictures by the address of their embedded bytes, message thread
// only. The framework's image cache would do, but it looks for unused images
// every two seconds for as long as it holds any, which is for ever here;
// this one lets go of them whenever it takes a new one. Gone with the
// framework's other singletons at shutdown.
struct DecodedPictures final : private juce::DeletedAtShutdown
{
    ~DecodedPictures() override { clearSingletonInstance(); }

    std::map<const char*, juce::Image> pictures;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(DecodedPictures)
};

JUCE_IMPLEMENT_SINGLETON(DecodedPictures)
} // namespace

void PanelArtwork::preload()
{
    if (Preloads::getInstanceWithoutCreating() != nullptr)
        return;
    Preloads::getInstance()->start(startupScale());
}

float PanelArtwork::startupScale()
{
    auto& desktop = juce::Desktop::getInstance();
    const auto* display = desktop.getDisplays().getPrimaryDisplay();
    return static_cast<float>(display != nullptr ? display->scale : 1.0) * desktop.getGlobalScaleFactor();
}

juce::Image PanelArtwork::picture(Picture which, float scale)
{
    const auto version = versionFor(which, scale);
    auto picture = image(version.data, version.size);
    // Between 1 and 2, the 2x rendition brought down to the scale.
    if (scale > 1.0f + scaleTolerance && scale < 2.0f - scaleTolerance)
    {
        return areaAverage(picture, juce::roundToInt(picture.getWidth() * scale / 2.0f),
                           juce::roundToInt(picture.getHeight() * scale / 2.0f));
    }
    return picture;
}

juce::Image PanelArtwork::image(const char* data, int size)
{
    auto& pictures = DecodedPictures::getInstance()->pictures;
    if (const auto found = pictures.find(data); found != pictures.end())
        return found->second;

    juce::Image image;
    if (auto* preloads = Preloads::getInstanceWithoutCreating())
        image = preloads->take(data);
    if (image.isNull())
        image = decodePng(data, static_cast<size_t>(size));

    // Pictures no component holds any more (a rendition for another scale).
    for (auto it = pictures.begin(); it != pictures.end();)
        it = it->second.getReferenceCount() <= 1 ? pictures.erase(it) : std::next(it);
    pictures.emplace(data, image);
    return image;
}

juce::Typeface::Ptr PanelArtwork::displayTypeface()
{
    if (auto* preloads = Preloads::getInstanceWithoutCreating())
        return preloads->displayTypeface();
    return loadDisplayTypeface();
}
