#pragma once

#include "shell/PanelRecall.h"
#include "shell/TrayIcon.h"

#include <memory>

#if JUCE_LINUX || JUCE_BSD
#include "dbus/BusConnection.h"

#include "dbus/StatusNotifierWatcherProxy.h"

namespace q5::dbus
{
class DBusMenu;
class StatusNotifierItem;
} // namespace q5::dbus
#endif

// The panel's place in the desktop's status area, on whatever the desktop
// offers: a StatusNotifierItem while a watcher lists it and a host draws
// it, else the XEmbed icon while a tray host owns the system-tray selection,
// else no icon at all. It follows the desktop: a watcher that comes, goes,
// is restarted or drops the item is noticed on the bus, and there is never
// more than one icon.
class Tray : private juce::Timer
{
public:
    enum class Kind
    {
        none,
        statusNotifierItem,
        xembed
    };

    explicit Tray(juce::Component& panel);
    ~Tray() override;

    Kind kind() const { return current; }
    // Whether an icon is there to bring a hidden panel back: for the XEmbed
    // icon, once its host is seen to show it.
    bool hasIcon() const
    {
        return current == Kind::statusNotifierItem || (current == Kind::xembed && xembed->isSeen());
    }
    // The XEmbed icon while that is the one in use.
    TrayIcon* xembedIcon() const { return xembed.get(); }

    // After every change of kind, or of whether the icon is seen.
    std::function<void()> onChange;

private:
    void use(Kind kind);
    void fallBack();
    void iconShownOrNot();
    // Asks a watcher again after it refused the item.
    void timerCallback() override;

    juce::Component& panel;
    // Shared with the menu's actions, which may run after the tray is gone.
    std::shared_ptr<PanelRecall> recall;
    std::unique_ptr<TrayIcon> xembed;
    Kind current = Kind::none;

#if JUCE_LINUX || JUCE_BSD
    void openBus();
    void closeBus();
    void watcherSays(const q5::dbus::StatusNotifierWatcherProxy::State& state);
    void registerItem();
    void registered(bool accepted);
    void registerLater();

    std::unique_ptr<q5::dbus::BusConnection> bus;
    std::unique_ptr<q5::dbus::DBusMenu> busMenu;
    std::unique_ptr<q5::dbus::StatusNotifierItem> item;
    std::unique_ptr<q5::dbus::StatusNotifierWatcherProxy> watcher;
    // Registrations with the present watcher. One that refuses the item, or
    // takes it and drops it, is asked again a few times, ever later; the
    // panel does without the item in between and after.
    int attempts = 0;
    unsigned int attemptsWith = 0;
    bool awaitingAnswer = false;
    static constexpr int maxAttempts = 6;
    static constexpr int firstRetryDelayMs = 300;
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Tray)
};
