#include "shell/MainWindow.h"

#include "panel/MainComponent.h"
#include "shell/AppVisibility.h"
#include "shell/MapWatch.h"
#include "shell/WindowIcon.h"
#include "style/LookAndFeel_WindowShape.h"

NewProjectApplication::MainWindow::MainWindow(const juce::String& name, bool startHidden)
    : DocumentWindow(name, juce::Colours::transparentWhite, DocumentWindow::allButtons, true)
{
    setUp([] { return new MainComponent(); }, startHidden);
}

NewProjectApplication::MainWindow::MainWindow(const juce::String& name, MidiPortLayer& ports)
    : DocumentWindow(name, juce::Colours::transparentWhite, DocumentWindow::allButtons, true)
{
    setUp([&ports] { return new MainComponent(ports); });
}

void NewProjectApplication::MainWindow::setUp(const std::function<MainComponent*()>& createPanel,
                                              bool startHidden)
{
    setTitleBarHeight(0);
    setUsingNativeTitleBar(false);
    // One for the whole process, kept until it ends.
    static LookAndFeel_WindowShape windowShape;
    setLookAndFeel(&windowShape);
    setOpaque(false);
    setDropShadowEnabled(false);
    // Activation then hands the focus to the panel, which passes it on to its
    // controls; a window that keeps the focus has nowhere to Tab to.
    setWantsKeyboardFocus(false);

    auto* panel = createPanel();
    setContentOwned(panel, true);

    dragListener = std::make_unique<DragWindowListener>();
    dragListener->window = this;
    panel->backgroundImage->addMouseListener(dragListener.get(), false);

    setResizable(true, true);
    // A size that cannot change, said to the window manager too: tiling ones
    // then float the panel instead of stretching it over a tile.
    setResizeLimits(getWidth(), getHeight(), getWidth(), getHeight());
    centreWithSize(getWidth(), getHeight());
    putIconOnNativeWindow();

    if (startHidden)
        AppVisibility::startHidden(*this);
    else
        setVisible(true);
}

void NewProjectApplication::MainWindow::parentHierarchyChanged()
{
    DocumentWindow::parentHierarchyChanged();
    // Among others, when the framework has replaced the native window.
    putIconOnNativeWindow();
}

void NewProjectApplication::MainWindow::putIconOnNativeWindow()
{
    auto* nativeWindow = getWindowHandle();
    if (nativeWindow == nullptr || nativeWindow == nativeWindowWithIcon)
        return;

    WindowIcon::apply(*this);
    nativeWindowWithIcon = nativeWindow;
}

void NewProjectApplication::MainWindow::broughtToFront()
{
    // Among others, when the window has been mapped.
    if (mapWatch != nullptr)
        mapWatch->check();
}

void NewProjectApplication::MainWindow::visibilityChanged()
{
    DocumentWindow::visibilityChanged();
    // Shown, at start or from the tray: followed until it is on screen where
    // it was. While hidden, a window manager's release of the window can
    // change what the framework believes its position is.
    if (isVisible())
    {
        mapWatch = std::make_unique<MapWatch>(*this, placeWhenHidden.value_or(getPosition()));
    }
    else
    {
        mapWatch = nullptr;
        placeWhenHidden = getPosition();
    }
}

NewProjectApplication::MainWindow::~MainWindow()
{
    mapWatch = nullptr;
    dragListener = nullptr;
}

void NewProjectApplication::MainWindow::paint(juce::Graphics& g)
{
    getLookAndFeel().drawResizableWindowBorder(g, getWidth(), getHeight(), juce::BorderSize<int>(0), *this);
}

void NewProjectApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
