#include "shell/MapWatch.h"

#include "shell/WindowManager.h"

namespace
{
// A window manager maps a window within a moment of being asked; one that is
// starting may take seconds before it handles requests at all.
constexpr int firstCheckMs = 250;
constexpr int checkIntervalMs = 500;
constexpr int checksBeforeGivingUp = 120;
} // namespace

MapWatch::MapWatch(juce::Component& w, juce::Point<int> p) : window(w), position(p)
{
    startTimer(firstCheckMs);
}

MapWatch::~MapWatch()
{
    stopTimer();
}

void MapWatch::check()
{
    if (isTimerRunning() && window.isVisible() && WindowManager::mapRequestWasAnswered(window))
        putInPlace();
}

void MapWatch::putInPlace()
{
    stopTimer();
    WindowManager::moveTo(window, position);
}

void MapWatch::timerCallback()
{
    if (!window.isVisible() || ++checks > checksBeforeGivingUp)
    {
        stopTimer();
        return;
    }

    if (WindowManager::mapRequestWasAnswered(window))
    {
        putInPlace();
        return;
    }

    // The component is visible already; ask the window system directly.
    if (auto* peer = window.getPeer())
        peer->setVisible(true);

    startTimer(checkIntervalMs);
}
