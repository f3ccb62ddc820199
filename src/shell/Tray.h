#pragma once

#include "shell/PanelRecall.h"
#include "shell/TrayIcon.h"

#include <memory>

#if JUCE_LINUX || JUCE_BSD
#include "dbus/BusConnection.h"

namespace q5::dbus
{
class DBusMenu;
class StatusNotifierItem;
} // namespace q5::dbus
#endif

// The panel's place in the desktop's status area, on whatever the desktop
// offers: a StatusNotifierItem while a watcher is on the session bus, else
// the XEmbed icon while a tray host owns the system-tray selection, else no
// icon at all. It follows the desktop: a watcher that comes, goes or is
// restarted is noticed on the bus, and there is never more than one icon.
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
    // Whether an icon is there to bring a hidden panel back.
    bool hasIcon() const { return current != Kind::none; }
    // The XEmbed icon while that is the one in use.
    TrayIcon* xembedIcon() const { return xembed.get(); }

    // After every change of kind.
    std::function<void()> onChange;

private:
    void use(Kind kind);
    void fallBack();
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
    void watcherPresent(bool present);
    void registered(bool accepted);

    std::unique_ptr<q5::dbus::BusConnection> bus;
    std::unique_ptr<q5::dbus::DBusMenu> busMenu;
    std::unique_ptr<q5::dbus::StatusNotifierItem> item;
    q5::dbus::Slot watcherChanges;
    q5::dbus::Slot watcherQuery;
    bool watcherThere = false;
    int refusals = 0;
    static constexpr int maxRefusals = 5;
    static constexpr int retryDelayMs = 300;
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Tray)
};
