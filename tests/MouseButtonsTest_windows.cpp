// A click reaches the button clicked even when a press was let go where the
// program did not hear it: here a right press on a menu that then closes,
// as happens when a tray menu opens under the pointer.

#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <memory>

namespace
{
// Delivers a mouse message as the system does, to the window's own procedure.
void send(juce::Component& window, UINT message, WPARAM buttons, int x, int y)
{
    SendMessageW(static_cast<HWND>(window.getWindowHandle()), message, buttons, MAKELPARAM(x, y));
}
} // namespace

TEST(MouseButtonsOnWindows, AClickAfterAPressLetGoElsewhereReachesTheButton)
{
    struct Case
    {
        const char* what;
        UINT press;
        WPARAM held;
    };
    // The press over the menu: a right one, then the same button as the click.
    for (const auto& c : {Case{"a right press", WM_RBUTTONDOWN, MK_RBUTTON},
                          Case{"a left press", WM_LBUTTONDOWN, MK_LBUTTON}})
    {
        SCOPED_TRACE(c.what);
        juce::TextButton button("Close");
        button.setBounds(0, 0, 200, 100);
        button.addToDesktop(0);
        button.setTopLeftPosition(100, 100);
        button.setVisible(true);
        int clicks = 0;
        button.onClick = [&] { ++clicks; };

        {
            auto menu = std::make_unique<juce::Component>();
            menu->setBounds(400, 100, 150, 60);
            menu->addToDesktop(juce::ComponentPeer::windowIsTemporary);
            menu->setVisible(true);
            testsupport::runFor(100);
            // Pressed over the menu, which then closes before the button is let go.
            send(*menu, c.press, c.held, 20, 20);
        }

        send(button, WM_MOUSEMOVE, 0, 50, 50);
        send(button, WM_LBUTTONDOWN, MK_LBUTTON, 50, 50);
        send(button, WM_LBUTTONUP, 0, 50, 50);
        testsupport::runFor(100);

        EXPECT_EQ(clicks, 1) << "the click was taken for a second press of a button let go elsewhere";
    }
}
