#include "shell/MapRequestRetry.h"

#include "shell/WindowManager.h"

namespace
{
// A window manager maps a window within a moment of being asked; one that is
// starting may take seconds before it handles requests at all.
constexpr int firstCheckMs = 250;
constexpr int checkIntervalMs = 500;
constexpr int checksBeforeGivingUp = 120;
} // namespace

MapRequestRetry::MapRequestRetry(juce::Component& w) : window(w)
{
    startTimer(firstCheckMs);
}

MapRequestRetry::~MapRequestRetry()
{
    stopTimer();
}

void MapRequestRetry::timerCallback()
{
    if (!window.isVisible() || WindowManager::mapRequestWasAnswered(window) ||
        ++checks > checksBeforeGivingUp)
    {
        stopTimer();
        return;
    }

    // The component is visible already; ask the window system directly.
    if (auto* peer = window.getPeer())
        peer->setVisible(true);

    startTimer(checkIntervalMs);
}
