// The tray against a watcher that behaves as desktops' watchers do, on a
// private bus: it registers its item once a host draws items, counts on it
// only while the watcher lists it, asks again when the watcher drops it, and
// gives up after a few tries, so "close" never hides the panel with nothing
// to bring it back.

#include "PrivateBus.h"
#include "TestSupport.h"

#include "dbus/StatusNotifierItem.h"
#include "shell/AppVisibility.h"
#include "shell/Tray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using q5::dbus::BusConnection;

namespace
{
// A StatusNotifierWatcher of the test's own: it lists items as they
// register (a path is taken with the caller's unique name, as watchers do),
// may have a host or not, and drops items when told to.
class StandInWatcher
{
public:
    StandInWatcher(const juce::String& address, bool withHost) : host(withHost)
    {
        bus = BusConnection::openAddress(address);
        if (bus == nullptr)
            return;
        object = bus->addObject("/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher", vtable, this);
        nameRequest = bus->callMethod(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            [this](sd_bus_message*)
            {
                named = true;
                return 0;
            },
            "su", "org.kde.StatusNotifierWatcher", 0u);
    }

    bool ready() const { return bus != nullptr && object != nullptr && named; }

    // Takes the item off the list, as a host that failed to show it does.
    void drop(const juce::String& item)
    {
        items.removeString(item);
        bus->emitSignal("/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                        "StatusNotifierItemUnregistered", "s", item.toRawUTF8());
    }

    void hostArrives()
    {
        host = true;
        bus->emitSignal("/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                        "StatusNotifierHostRegistered", "");
    }

    juce::StringArray items;
    std::vector<juce::String> registrations;
    // Drops each item this many milliseconds after it registered.
    int dropAfterMs = -1;

private:
    static int registerItem(sd_bus_message* call, void* self, sd_bus_error*)
    {
        auto& watcher = *static_cast<StandInWatcher*>(self);
        const char* service = nullptr;
        if (const auto r = sd_bus_message_read(call, "s", &service); r < 0)
            return r;
        const juce::String given(service);
        const auto item =
            given.startsWith("/") ? juce::String(sd_bus_message_get_sender(call)) + given : given;
        watcher.registrations.push_back(item);
        watcher.items.addIfNotAlreadyThere(item);
        const auto r = sd_bus_reply_method_return(call, "");
        watcher.bus->emitSignal("/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                "StatusNotifierItemRegistered", "s", item.toRawUTF8());
        if (watcher.dropAfterMs >= 0)
            juce::Timer::callAfterDelay(
                watcher.dropAfterMs,
                [weak = juce::WeakReference<BusConnection>(watcher.bus.get()), &watcher, item]
                {
                    if (weak != nullptr)
                        watcher.drop(item);
                });
        return r;
    }

    static int property(sd_bus*, const char*, const char*, const char* name, sd_bus_message* reply,
                        void* self, sd_bus_error*)
    {
        auto& watcher = *static_cast<StandInWatcher*>(self);
        const juce::String property(name);
        if (property == "IsStatusNotifierHostRegistered")
            return sd_bus_message_append(reply, "b", watcher.host ? 1 : 0);
        if (property == "ProtocolVersion")
            return sd_bus_message_append(reply, "i", 0);
        std::vector<const char*> strings;
        for (const auto& item : watcher.items)
            strings.push_back(item.toRawUTF8());
        strings.push_back(nullptr);
        return sd_bus_message_append_strv(reply, const_cast<char**>(strings.data()));
    }

    static const sd_bus_vtable vtable[];

    std::unique_ptr<BusConnection> bus;
    q5::dbus::Slot object, nameRequest;
    bool named = false;
    bool host;
};

const sd_bus_vtable StandInWatcher::vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", registerItem, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("RegisteredStatusNotifierItems", "as", property, 0, 0),
    SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", property, 0, 0),
    SD_BUS_PROPERTY("ProtocolVersion", "i", property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_SIGNAL("StatusNotifierItemRegistered", "s", 0),
    SD_BUS_SIGNAL("StatusNotifierItemUnregistered", "s", 0),
    SD_BUS_SIGNAL("StatusNotifierHostRegistered", "", 0),
    SD_BUS_VTABLE_END};

class TrayOnPrivateBus : public PrivateBus
{
protected:
    void SetUp() override
    {
        PrivateBus::SetUp();
        // The tray finds the session bus as every program does.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.toRawUTF8(), 1);
        window = std::make_unique<juce::DocumentWindow>("Q5 tray test", juce::Colours::black, 0, true);
        window->setContentNonOwned(&panel, false);
        window->setSize(200, 100);
        window->setVisible(true);
    }

    void TearDown() override
    {
        tray.reset();
        window.reset();
        PrivateBus::TearDown();
    }

    StandInWatcher& startWatcher(bool withHost)
    {
        watcher = std::make_unique<StandInWatcher>(address, withHost);
        EXPECT_TRUE(testsupport::runUntil([&] { return watcher->ready(); }));
        return *watcher;
    }

    bool shown() const { return tray->kind() == Tray::Kind::statusNotifierItem; }

    juce::Component panel;
    std::unique_ptr<juce::DocumentWindow> window;
    std::unique_ptr<StandInWatcher> watcher;
    std::unique_ptr<Tray> tray;
};
} // namespace

TEST(WatcherState, FindsTheItemHoweverTheWatcherWritesIt)
{
    struct Case
    {
        const char* listed;
        bool found;
    };
    const Case cases[] = {{":1.42", true},
                          {":1.42/StatusNotifierItem", true},
                          {":1.42@/StatusNotifierItem", true},
                          {":1.420/StatusNotifierItem", false},
                          {":1.4", false},
                          {"org.kde.StatusNotifierItem-42-1", false}};
    for (const auto& c : cases)
    {
        q5::dbus::StatusNotifierWatcherProxy::State state;
        state.items = {"org.other.Item", c.listed};
        EXPECT_EQ(state.lists(":1.42"), c.found) << c.listed;
    }
    EXPECT_FALSE(q5::dbus::StatusNotifierWatcherProxy::State{}.lists(":1.42"));
}

TEST_F(TrayOnPrivateBus, RegisteredOnceAHostDrawsItemsAndShownOnceListed)
{
    // A watcher with no host: nothing would draw the item, so "close" must
    // not count on it.
    auto& stand = startWatcher(false);
    tray = std::make_unique<Tray>(panel);
    testsupport::runFor(300);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(stand.registrations.empty());

    // Registered by its object path, under the connection's unique name.
    stand.hostArrives();
    EXPECT_TRUE(testsupport::runUntil([&] { return shown(); }));
    ASSERT_EQ(stand.registrations.size(), 1u);
    EXPECT_TRUE(stand.registrations[0].startsWith(":") &&
                stand.registrations[0].endsWith("/StatusNotifierItem"))
        << stand.registrations[0];
}

TEST_F(TrayOnPrivateBus, ADroppedItemFallsBackAtOnceAndIsRegisteredAgain)
{
    auto& stand = startWatcher(true);
    tray = std::make_unique<Tray>(panel);
    ASSERT_TRUE(testsupport::runUntil([&] { return shown(); }));
    if (TrayIcon::desktopHasTray())
        GTEST_SKIP() << "this display has an XEmbed tray to fall back to";

    // The panel hidden to the tray, then the item dropped: nothing could
    // bring the panel back, so it comes back by itself.
    AppVisibility::hideApplication(*window);
    ASSERT_TRUE(AppVisibility::isApplicationHidden());
    stand.drop(stand.items[0]);
    EXPECT_TRUE(testsupport::runUntil([&] { return !shown(); }, 1000));
    EXPECT_TRUE(testsupport::runUntil([&] { return !AppVisibility::isApplicationHidden(); }, 1000));

    // Asked again, and shown again.
    EXPECT_TRUE(testsupport::runUntil([&] { return stand.registrations.size() == 2 && shown(); }, 5000));
}

TEST_F(TrayOnPrivateBus, AWatcherThatKeepsDroppingTheItemIsAskedAFewTimesOnly)
{
    auto& stand = startWatcher(true);
    stand.dropAfterMs = 20;
    tray = std::make_unique<Tray>(panel);

    ASSERT_TRUE(testsupport::runUntil([&] { return !stand.registrations.empty(); }));
    // The tries space out (0.3 s doubling); well after the last is due, no
    // more come, and the panel does without the item.
    testsupport::runFor(12000);
    const auto tries = stand.registrations.size();
    EXPECT_GE(tries, 3u);
    EXPECT_LE(tries, 6u);
    EXPECT_FALSE(shown());
    testsupport::runFor(3000);
    EXPECT_EQ(stand.registrations.size(), tries);

    // A new watcher is a fresh start.
    watcher.reset();
    auto& next = startWatcher(true);
    EXPECT_TRUE(testsupport::runUntil([&] { return shown() && next.items.size() == 1; }, 3000));
}
