#include "shell/AppVisibility.h"

#import <AppKit/AppKit.h>

void AppVisibility::hideApplication(juce::ResizableWindow&)
{
    [NSApp hide:nil];
}

void AppVisibility::showApplication(juce::ResizableWindow&)
{
    [NSApp unhide:nil];
}

bool AppVisibility::isApplicationHidden()
{
    return [NSApp isHidden];
}

void AppVisibility::startHidden(juce::ResizableWindow& mainWindow)
{
    // Hidden here is the application's state: the window is ordered in, and
    // the application unhidden brings it up.
    mainWindow.setVisible(true);
    [NSApp hide:nil];
}
