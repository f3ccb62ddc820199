// The tray's D-Bus pieces on a private bus: the menu a host reads and
// clicks, the item's picture format, and the connection in the message loop.

#include "PrivateBus.h"
#include "TestSupport.h"

#include "dbus/BusConnection.h"
#include "dbus/DBusMenu.h"
#include "dbus/IconThemeFolder.h"
#include "dbus/StatusNotifierItem.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>

using q5::dbus::BusConnection;
using q5::dbus::DBusMenu;
using q5::dbus::IconThemeFolder;
using q5::dbus::StatusNotifierItem;

// One row holds four pixels, one per case. pixmapOf must give each pixel as alpha, red, green,
// blue bytes, so 0xFF102030 becomes FF,10,20,30. The half-transparent 0x80FF8000 is allowed a
// tolerance of 2 on each byte.
TEST(StatusNotifierPixmap, StraightArgbInNetworkByteOrder)
{
    struct Case
    {
        juce::uint32 colour;
        std::array<int, 4> bytes; // A, R, G, B
        int tolerance;
    };
    // The framework stores premultiplied pixels, so half-transparent ones
    // come back within a step of rounding.
    const Case cases[] = {{0xFF102030, {0xFF, 0x10, 0x20, 0x30}, 0},
                          {0xFFFF0000, {0xFF, 0xFF, 0x00, 0x00}, 0},
                          {0x00000000, {0x00, 0x00, 0x00, 0x00}, 0},
                          {0x80FF8000, {0x80, 0xFF, 0x80, 0x00}, 2}};

    // The image is cleared and is as wide as the case table, so pixel x holds case x.
    juce::Image image(juce::Image::ARGB, static_cast<int>(std::size(cases)), 1, true);
    for (int x = 0; x < image.getWidth(); ++x)
        image.setPixelAt(x, 0, juce::Colour(cases[x].colour));

    const auto pixmap = StatusNotifierItem::pixmapOf(image);
    ASSERT_EQ(pixmap.width, image.getWidth());
    ASSERT_EQ(pixmap.height, 1);
    // Four bytes per pixel: four cases give 16 bytes.
    ASSERT_EQ(pixmap.argb.size(), std::size(cases) * 4);
    for (size_t i = 0; i < std::size(cases); ++i)
        for (size_t b = 0; b < 4; ++b)
            EXPECT_NEAR(pixmap.argb[i * 4 + b], cases[i].bytes[b], cases[i].tolerance)
                << "pixel " << i << " byte " << b;
}

// pixmapsOf gives one square pixmap per requested size, in the requested order. pixmaps[1] is
// compared with the art itself, which requires the art to be 32 pixels wide.
TEST(StatusNotifierPixmap, EverySizeFromTheTrayArt)
{
    const auto art =
        juce::ImageCache::getFromMemory(BinaryData::img_TrayIcon_png, BinaryData::img_TrayIcon_pngSize);
    ASSERT_TRUE(art.isValid());
    const auto pixmaps = StatusNotifierItem::pixmapsOf(art, {16, 32, 64});
    ASSERT_EQ(pixmaps.size(), 3u);

    int opaque = 0;
    for (const auto& pixmap : pixmaps)
    {
        EXPECT_EQ(pixmap.width, pixmap.height);
        // For example, the 16-pixel pixmap holds 16*16*4 = 1024 bytes.
        EXPECT_EQ(pixmap.argb.size(), static_cast<size_t>(pixmap.width * pixmap.height * 4));
    }
    EXPECT_EQ(pixmaps[0].width, 16);
    EXPECT_EQ(pixmaps[2].width, 64);

    // At its own size the art goes out pixel for pixel.
    const auto& same = pixmaps[1];
    ASSERT_EQ(same.width, art.getWidth());
    for (int y = 0; y < art.getHeight(); ++y)
        for (int x = 0; x < art.getWidth(); ++x)
        {
            const auto c = art.getPixelAt(x, y);
            const auto* p = &same.argb[static_cast<size_t>((y * same.width + x) * 4)];
            ASSERT_EQ(p[0], c.getAlpha()) << x << "," << y;
            // Colour bytes are compared only for fully opaque pixels; partly transparent ones pass
            // through premultiplied storage and may round.
            if (c.getAlpha() == 0xFF)
            {
                ++opaque;
                ASSERT_EQ(p[1], c.getRed());
                ASSERT_EQ(p[2], c.getGreen());
                ASSERT_EQ(p[3], c.getBlue());
            }
        }
    // An art that is entirely transparent would pass every alpha check without any colour being
    // compared, so at least one opaque pixel is required.
    EXPECT_GT(opaque, 0) << "the emblem has no opaque pixel";
}

namespace
{
// Returns the unique name the bus gave this connection, which clients must address their calls to.
// It stays null if sd-bus cannot report one.
const char* uniqueNameOf(BusConnection& connection)
{
    const char* name = nullptr;
    sd_bus_get_unique_name(connection.get(), &name);
    return name;
}

// A menu item as a client decodes it from GetLayout, with its nested children; an id of -1 means
// it was never read.
struct ReadItem
{
    int id = -1;
    juce::NamedValueSet properties;
    std::vector<ReadItem> children;
};

// Reads (ia{sv}av) as GetLayout nests it.
bool readLayout(sd_bus_message* m, ReadItem& item)
{
    // Entering a container returns 0 at the end of the enclosing one, so both 0 and a negative
    // result mean no struct was read.
    if (sd_bus_message_enter_container(m, 'r', "ia{sv}av") <= 0)
        return false;
    int32_t id = 0;
    if (sd_bus_message_read(m, "i", &id) < 0 || sd_bus_message_enter_container(m, 'a', "{sv}") < 0)
        return false;
    item.id = id;
    // Walks the property dictionary until no entry is left; each entry is a string key followed by
    // a variant.
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0)
    {
        const char* key = nullptr;
        const char* contents = nullptr;
        char type = 0;
        // peek_type supplies the variant's content signature, which is needed to enter it.
        if (sd_bus_message_read(m, "s", &key) < 0 || sd_bus_message_peek_type(m, &type, &contents) < 0 ||
            sd_bus_message_enter_container(m, 'v', contents) < 0)
            return false;
        juce::var value;
        // Strings and booleans are decoded as such; any other content is read as an int32.
        if (contents[0] == 's')
        {
            const char* s = nullptr;
            sd_bus_message_read(m, "s", &s);
            value = juce::String(s);
        }
        else if (contents[0] == 'b')
        {
            int b = 0;
            sd_bus_message_read(m, "b", &b);
            value = b != 0;
        }
        else
        {
            int32_t i = 0;
            sd_bus_message_read(m, "i", &i);
            value = i;
        }
        item.properties.set(key, value);
        // The first exit leaves the variant, the second leaves the dictionary entry.
        sd_bus_message_exit_container(m);
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    if (sd_bus_message_enter_container(m, 'a', "v") < 0)
        return false;
    // Each child is a variant wrapping the same struct, so the function recurses; a failure at any
    // depth fails the whole read.
    while (sd_bus_message_enter_container(m, 'v', "(ia{sv}av)") > 0)
    {
        ReadItem child;
        if (!readLayout(m, child))
            return false;
        item.children.push_back(std::move(child));
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    // Leaves the child array first, then the item's own struct; the last result tells whether that
    // struct closed.
    return sd_bus_message_exit_container(m) >= 0;
}

juce::String errorOf(sd_bus_message* m)
{
    // Gives an empty string for a missing reply or a reply that is not an error, so tests can
    // compare the result with "".
    const auto* error = m != nullptr ? sd_bus_message_get_error(m) : nullptr;
    return error != nullptr && error->name != nullptr ? juce::String(error->name) : juce::String();
}
} // namespace

TEST_F(PrivateBus, MenuAsAHostReadsAndClicksIt)
{
    // Two connections to the same private bus: the server exports the menu and the client calls it
    // the way a tray host would.
    auto server = BusConnection::openAddress(address);
    auto client = BusConnection::openAddress(address);
    ASSERT_NE(server, nullptr);
    ASSERT_NE(client, nullptr);

    int shown = 0, exited = 0;
    juce::PopupMenu source;
    // The counters show which action ran, so a click reaching the wrong item would be visible.
    source.addItem("Show", [&] { ++shown; });
    source.addItem("Exit", [&] { ++exited; });
    DBusMenu menu(*server, "/MenuBar");
    menu.setItems(DBusMenu::itemsOf(source));
    const auto* name = uniqueNameOf(*server);
    ASSERT_NE(name, nullptr);

    // The whole layout: the root and exactly the two items, enabled, unticked.
    auto* m = call(*client, name, "/MenuBar", DBusMenu::interfaceName, "GetLayout", "iias", 0, -1, 0);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(errorOf(m), "");
    uint32_t revision = 0;
    // The GetLayout reply starts with the menu's revision, followed by the layout struct.
    ASSERT_GE(sd_bus_message_read(m, "u", &revision), 0);
    EXPECT_EQ(revision, menu.revision());
    ReadItem root;
    ASSERT_TRUE(readLayout(m, root));
    EXPECT_EQ(root.id, 0);
    ASSERT_EQ(root.children.size(), 2u);
    const char* labels[] = {"Show", "Exit"};
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& item = root.children[i];
        // Items are numbered from 1 in menu order: Show is 1 and Exit is 2.
        EXPECT_EQ(item.id, static_cast<int>(i + 1));
        EXPECT_EQ(item.properties["label"].toString(), labels[i]);
        EXPECT_TRUE(static_cast<bool>(item.properties["enabled"]));
        EXPECT_FALSE(item.properties.contains("toggle-state"));
        EXPECT_TRUE(item.children.empty());
    }

    // Only the named properties, and no deeper than asked.
    const char* onlyLabel[] = {"label", nullptr};
    // The arguments are parent id 2, depth -1, and a one-entry property list (the count 1, then
    // the name), so only Exit comes back, carrying only its label.
    m = call(*client, name, "/MenuBar", DBusMenu::interfaceName, "GetLayout", "iias", 2, -1, 1, onlyLabel[0]);
    ASSERT_EQ(errorOf(m), "");
    sd_bus_message_read(m, "u", &revision);
    ReadItem exitItem;
    ASSERT_TRUE(readLayout(m, exitItem));
    EXPECT_EQ(exitItem.id, 2);
    EXPECT_EQ(exitItem.properties.size(), 1);
    EXPECT_EQ(exitItem.properties["label"].toString(), "Exit");
    // Depth 0 asks for the root alone, without children.
    m = call(*client, name, "/MenuBar", DBusMenu::interfaceName, "GetLayout", "iias", 0, 0, 0);
    sd_bus_message_read(m, "u", &revision);
    ReadItem bareRoot;
    ASSERT_TRUE(readLayout(m, bareRoot));
    EXPECT_TRUE(bareRoot.children.empty());

    m = call(*client, name, "/MenuBar", DBusMenu::interfaceName, "GetProperty", "is", 1, "label");
    ASSERT_EQ(errorOf(m), "");
    const char* label = nullptr;
    // GetProperty answers with a variant that is read here as a string.
    ASSERT_GE(sd_bus_message_read(m, "v", "s", &label), 0);
    EXPECT_STREQ(label, "Show");

    // Clicks run each item's own action, after the host has its answer.
    for (int id : {1, 2})
    {
        // Event arguments: the item id, the event name, a variant holding the int 0 as data, and
        // timestamp 0.
        m = call(*client, name, "/MenuBar", DBusMenu::interfaceName, "Event", "isvu", id, "clicked", "i", 0,
                 0u);
        EXPECT_EQ(errorOf(m), "");
    }
    // The actions run later from the message loop, so the loop is spun until both counters reach
    // 1.
    EXPECT_TRUE(testsupport::runUntil([&] { return shown == 1 && exited == 1; }));

    // What a careless host may send: each gets an error, and nothing runs.
    struct Bad
    {
        const char* what;
        std::function<sd_bus_message*()> send;
    };
    // Each lambda sends one malformed request. Every one must get an error reply, and none may run
    // an action.
    const Bad bad[] = {
        {"unknown id",
         [&]
         {
             return call(*client, name, "/MenuBar", DBusMenu::interfaceName, "Event", "isvu", 7, "clicked",
                         "i", 0, 0u);
         }},
        {"unknown event",
         [&]
         {
             return call(*client, name, "/MenuBar", DBusMenu::interfaceName, "Event", "isvu", 1, "pressed",
                         "i", 0, 0u);
         }},
        {"wrong arguments",
         [&] { return call(*client, name, "/MenuBar", DBusMenu::interfaceName, "Event", "s", "clicked"); }},
        {"layout of unknown id",
         [&] {
             return call(*client, name, "/MenuBar", DBusMenu::interfaceName, "GetLayout", "iias", -3, -1, 0);
         }},
        {"property of unknown id",
         [&] {
             return call(*client, name, "/MenuBar", DBusMenu::interfaceName, "GetProperty", "is", 9, "label");
         }},
        {"unknown property",
         [&] {
             return call(*client, name, "/MenuBar", DBusMenu::interfaceName, "GetProperty", "is", 1,
                         "colour");
         }},
        {"AboutToShow of unknown id",
         [&] { return call(*client, name, "/MenuBar", DBusMenu::interfaceName, "AboutToShow", "i", 42); }},
    };
    for (const auto& b : bad)
    {
        m = b.send();
        ASSERT_NE(m, nullptr) << b.what;
        // A null name makes this match any error reply.
        EXPECT_TRUE(sd_bus_message_is_method_error(m, nullptr)) << b.what;
    }
    // Spins the loop briefly so that any action wrongly queued by the bad requests would have run
    // before the counters are checked.
    testsupport::runFor(50);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(exited, 1);

    // Still serving, and a hover or an opening is taken without effect.
    m = call(*client, name, "/MenuBar", DBusMenu::interfaceName, "AboutToShow", "i", 0);
    EXPECT_EQ(errorOf(m), "");
    // A hover event is accepted without error but must not run the item's action.
    m = call(*client, name, "/MenuBar", DBusMenu::interfaceName, "Event", "isvu", 1, "hovered", "i", 0, 0u);
    EXPECT_EQ(errorOf(m), "");
    testsupport::runFor(50);
    EXPECT_EQ(shown, 1);
}

TEST_F(PrivateBus, NewItemsAreAnnounced)
{
    auto server = BusConnection::openAddress(address);
    auto client = BusConnection::openAddress(address);
    ASSERT_NE(server, nullptr);
    ASSERT_NE(client, nullptr);
    DBusMenu menu(*server, "/MenuBar");

    // Stays 0 until a LayoutUpdated signal arrives; the handler stores the revision the signal
    // carries.
    uint32_t announced = 0;
    auto match =
        client->matchSignals("type='signal',interface='com.canonical.dbusmenu',member='LayoutUpdated'",
                             [&](sd_bus_message* m)
                             {
                                 int32_t parent = -1;
                                 // LayoutUpdated carries the revision and then a parent id; only
                                 // the revision is kept.
                                 sd_bus_message_read(m, "ui", &announced, &parent);
                                 return 0;
                             });
    ASSERT_NE(match, nullptr);
    // The match is in place once the bus has answered something later.
    ASSERT_NE(
        call(*client, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", ""),
        nullptr);

    menu.setItems({{"Only", true, false, false, {}}});
    // Passes once the revision announced on the bus equals the one the menu reports after
    // setItems.
    EXPECT_TRUE(testsupport::runUntil([&] { return announced == menu.revision(); }));
}

TEST_F(PrivateBus, TheBusGoingAwayIsNoticed)
{
    auto connection = BusConnection::openAddress(address);
    ASSERT_NE(connection, nullptr);
    bool lost = false;
    // Set before the daemon is stopped so the disconnection is observed.
    connection->onDisconnected = [&] { lost = true; };
    // Connected for real first: the bus answers.
    ASSERT_NE(call(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                   "GetId", ""),
              nullptr);
    EXPECT_EQ(errorOf(reply), "");

    ::kill(daemonPid, SIGTERM);
    daemonPid = 0;
    // The callback fires from the message loop once the bus socket closes; after that, isConnected
    // must also report false.
    EXPECT_TRUE(testsupport::runUntil([&] { return lost; }));
    EXPECT_FALSE(connection->isConnected());
}

TEST(BusConnection, NoBusAtTheAddressGivesNone)
{
    // Opening an address where no bus listens yields null rather than a connection.
    EXPECT_EQ(BusConnection::openAddress("unix:path=/nonexistent/q5-bus-socket"), nullptr);
}

TEST_F(PrivateBus, AskingOnlyARunningProgramStartsNone)
{
    // The test's bus, like a session bus, starts the accessibility bus's
    // launcher for whoever calls on it.
    auto connection = BusConnection::openAddress(address);
    ASSERT_NE(connection, nullptr);
    auto* listed = call(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "ListActivatableNames", "");
    ASSERT_NE(listed, nullptr);
    char** names = nullptr;
    // read_strv hands over a newly allocated array; each string and the array itself are freed
    // once they are copied into the StringArray.
    ASSERT_GE(sd_bus_message_read_strv(listed, &names), 0);
    const juce::StringArray activatable(const_cast<const char**>(names));
    for (auto** name = names; *name != nullptr; ++name)
        free(*name);
    free(names);
    // Precondition: the bus could start the launcher on demand, so the check below means
    // something.
    ASSERT_TRUE(activatable.contains("org.a11y.Bus"));

    sd_bus_message* answer = nullptr;
    auto pending = connection->callMethodIfRunning(
        "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
        [&](sd_bus_message* m)
        {
            // The message is referenced so it outlives the callback, and it is released after the
            // checks.
            answer = sd_bus_message_ref(m);
            return 0;
        },
        "");
    ASSERT_NE(pending, nullptr);
    ASSERT_TRUE(testsupport::runUntil([&] { return answer != nullptr; }));
    // With no running owner, the call must end in an error reply instead of starting one.
    EXPECT_TRUE(sd_bus_message_is_method_error(answer, nullptr));
    sd_bus_message_unref(answer);

    auto* owned = call(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "NameHasOwner", "s", "org.a11y.Bus");
    ASSERT_NE(owned, nullptr);
    int hasOwner = 1;
    ASSERT_GE(sd_bus_message_read(owned, "b", &hasOwner), 0);
    // NameHasOwner still being false shows the call did not start the launcher.
    EXPECT_EQ(hasOwner, 0) << "the launcher was started";
}

TEST_F(PrivateBus, AConnectionEndedByAnEarlierCallbackOfTheSameTurnIsNotCalled)
{
    // Two connections hear the same signal; the loop calls the first, which
    // ends the second, whose socket was ready in the same turn.
    auto first = BusConnection::openAddress(address);
    auto second = BusConnection::openAddress(address);
    auto sender = BusConnection::openAddress(address);
    ASSERT_TRUE(first != nullptr && second != nullptr && sender != nullptr);
    const int firstFd = sd_bus_get_fd(first->get()), secondFd = sd_bus_get_fd(second->get());
    // The test relies on the loop visiting descriptors in ascending order, so the first
    // connection's callback runs before the second connection's socket is handled.
    ASSERT_LT(firstFd, secondFd) << "the loop calls descriptors in their order";

    const juce::String rule = "type='signal',interface='org.example.Q5',member='Ping'";
    int heardBySecond = 0;
    q5::dbus::Slot secondMatch = second->matchSignals(rule,
                                                      [&](sd_bus_message*)
                                                      {
                                                          ++heardBySecond;
                                                          return 0;
                                                      });
    q5::dbus::Slot firstMatch = first->matchSignals(rule,
                                                    [&](sd_bus_message*)
                                                    {
                                                        // Inside the first connection's callback, the second
                                                        // connection's match is dropped, then the second
                                                        // connection itself.
                                                        secondMatch.reset();
                                                        second.reset();
                                                        return 0;
                                                    });
    // A round trip on each connection ensures its match rule is registered with the bus before the
    // signal is sent.
    for (auto* connection : {first.get(), second.get()})
        ASSERT_NE(call(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "GetId", ""),
                  nullptr);

    ASSERT_TRUE(sender->emitSignal("/", "org.example.Q5", "Ping", ""));
    // Both sockets readable before the loop looks at either.
    for (const auto fd : {firstFd, secondFd})
    {
        pollfd ready{fd, POLLIN, 0};
        // Waits up to 3 seconds for each socket to become readable, so both are pending in the
        // same turn of the loop.
        ASSERT_EQ(::poll(&ready, 1, 3000), 1);
    }
    ASSERT_TRUE(testsupport::runUntil([&] { return second == nullptr; }));
    // Had the loop still dispatched the ended connection, its handler would have counted the
    // signal.
    EXPECT_EQ(heardBySecond, 0);
}

TEST(IconThemeFolder, PutsTheIconWhereHostsLookAndKeepsItCurrent)
{
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("q5-runtime-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    // mkdtemp replaces the XXXXXX in place, which is why the buffer of the string is passed.
    const juce::File runtime(juce::String(mkdtemp(pattern.data())));
    const auto svg = [](const char* text) { return juce::MemoryBlock(text, std::strlen(text)); };

    // A runtime directory that does not exist yields an empty path and nothing is written.
    EXPECT_EQ(IconThemeFolder::provideIn(runtime.getChildFile("absent"), "q5-test-symbolic", svg("<svg/>")),
              "");

    // The second, longer content checks that the files are rewritten instead of keeping the old
    // text.
    for (const auto* content : {"<svg>one</svg>", "<svg>two, longer</svg>"})
    {
        const auto folder = IconThemeFolder::provideIn(runtime, "q5-test-symbolic", svg(content));
        ASSERT_EQ(folder, runtime.getChildFile("q5-control-panel/icons").getFullPathName());
        // The same icon is expected both at the folder's top and under hicolor/scalable/apps.
        for (const auto* place : {"q5-test-symbolic.svg", "hicolor/scalable/apps/q5-test-symbolic.svg"})
            EXPECT_EQ(juce::File(folder).getChildFile(place).loadFileAsString(), content) << place;
    }
    // Nothing but the icons and their folders.
    EXPECT_EQ(runtime.findChildFiles(juce::File::findFiles, true).size(), 2);
    runtime.deleteRecursively();
}
