// A repaint asked for after the first frame reaches the window: on Windows
// the framework sends repaints out at the display's vertical blank, which
// Wine never reports.

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
class CountingComponent final : public juce::Component
{
public:
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::darkgrey);
        ++paints;
    }

    int paints = 0;
};
} // namespace

TEST(Repaint, EveryRepaintAfterTheFirstFrameIsPainted)
{
    CountingComponent window;
    window.setBounds(100, 100, 200, 120);
    window.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible(true);
    ASSERT_TRUE(testsupport::runUntil([&] { return window.paints > 0; }, 10000))
        << "the first frame was never painted";

    // Several in a row, as a fade asks for them, each after the last was painted.
    for (int i = 0; i < 5; ++i)
    {
        const auto before = window.paints;
        window.repaint();
        EXPECT_TRUE(testsupport::runUntil([&] { return window.paints > before; }, 3000))
            << "repaint " << i + 1 << " never reached the window";
    }
}
