// Hand to glass: how long the panel takes from a hand on its controls to the
// message on the wire, and from the device's message to the read-out's pixels
// on the X server; and what frames and CPU a drag and a turning device knob
// cost. The same run measures the floor (the least JUCE program on the same
// paths), so tools/latency/run.sh can give every figure as a ratio.
//
//   q5_latency --subject panel|floor [--events N] [--only PHASE,PHASE...] [--gadget CARD_ID]
//
// The device's end is on the in-memory bus, or with --gadget on the raw MIDI
// port of the USB lane's emulated device, the program then on the system's
// MIDI ports as it ships.
//
// Prints one line per figure on standard output; see run.sh.

#include "Floor.h"
#include "MeterDevice.h"
#include "XProbe.h"

#include "dbus/AtspiBridge.h"
#include "device/Protocol.h"
#include "device/SystemMidiPorts.h"
#include "panel/MainComponent.h"
#include "shell/MainWindow.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <future>
#include <iostream>
#include <random>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

template <typename Function> auto onMessageThread(Function function) -> decltype(function())
{
    std::promise<decltype(function())> result;
    juce::MessageManager::callAsync([&] { result.set_value(function()); });
    return result.get_future().get();
}

juce::MidiMessage levelMessage(int tenths, int output12 = 0)
{
    auto block = q5::initialLevelBlock;
    block[q5::inputLevelHigh] = static_cast<std::uint8_t>((tenths >> 7) & 0x7F);
    block[q5::inputLevelLow] = static_cast<std::uint8_t>(tenths & 0x7F);
    block[q5::output12LevelHigh] = static_cast<std::uint8_t>((output12 >> 7) & 0x7F);
    block[q5::output12LevelLow] = static_cast<std::uint8_t>(output12 & 0x7F);
    return q5::makeLevelMessage(block);
}

bool isLevel(const std::vector<std::uint8_t>& bytes)
{
    return bytes.size() == 14 && bytes[4] == q5::levelType;
}

int tenthsOf(const std::vector<std::uint8_t>& bytes)
{
    return bytes[7] * 128 + bytes[8];
}

// What the meter needs to know of whichever program it drives.
struct Subject
{
    unsigned long window = 0;
    juce::Point<int> dragPoint, readoutCentre, sourceCentre; // on the screen
    juce::Rectangle<int> readoutInWindow;
    std::function<juce::String()> readoutText; // message thread
    std::function<bool()> editing;             // message thread: the read-out's editor is open
    std::function<bool()> ready;               // message thread
};

// CPU time per thread of this process, in clock ticks, by thread id.
std::map<int, std::pair<juce::String, long>> threadTimes()
{
    std::map<int, std::pair<juce::String, long>> times;
    for (const auto& entry : juce::RangedDirectoryIterator(juce::File("/proc/self/task"), false, "*",
                                                           juce::File::findDirectories))
    {
        const auto tid = entry.getFile().getFileName().getIntValue();
        std::ifstream in(entry.getFile().getChildFile("stat").getFullPathName().toStdString());
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto close = stat.rfind(')');
        const auto open = stat.find('(');
        if (close == std::string::npos || open == std::string::npos)
            continue;
        // Fields after the name: state is the 3rd, utime the 14th, stime the 15th.
        auto fields = juce::StringArray::fromTokens(juce::String(stat.substr(close + 2)), " ", "");
        if (fields.size() < 13)
            continue;
        times[tid] = {juce::String(stat.substr(open + 1, close - open - 1)),
                      fields[11].getLargeIntValue() + fields[12].getLargeIntValue()};
    }
    return times;
}

class Meter
{
public:
    Meter(const juce::String& subjectName, Subject subjectToUse, std::shared_ptr<MeterDevice> deviceToUse,
          int eventsToTake, juce::StringArray phasesToRun)
        : name(subjectName), subject(std::move(subjectToUse)), device(std::move(deviceToUse)),
          events(eventsToTake), only(std::move(phasesToRun)), probe(subject.window)
    {
    }

    void run()
    {
        meterThread = static_cast<int>(::syscall(SYS_gettid));
        if (!probe.isOpen())
        {
            std::cerr << "no XTEST or DAMAGE on this display" << std::endl;
            return;
        }
        std::cout << "refresh " << name << " "
                  << onMessageThread(
                         []
                         {
                             const auto* display =
                                 juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
                             const auto hz =
                                 display != nullptr ? display->verticalFrequencyHz.value_or(0.0) : 0.0;
                             // None reported: the framework then repaints at 100 Hz.
                             return std::isfinite(hz) && hz > 0.0 ? juce::String(hz) : juce::String("none");
                         })
                  << std::endl;

        // A known start: the knob in the middle of its travel.
        device->send(levelMessage(130));
        std::this_thread::sleep_for(300ms);

        const std::vector<std::pair<const char*, std::function<void()>>> phases{
            {"glass-quiet", [this] { glassQuiet(); }},
            {"glass-flood", [this] { glassInFlood(); }},
            {"flood-end",
             [this]
             {
                 floodEnds(10, 500ms);
                 floodEnds(3, 5000ms);
             }},
            {"wire-drag", [this] { wireDrag(); }},
            {"wire-click", [this] { wireClick(); }},
            {"wire-key", [this] { wireKey(); }},
            {"activity-drag", [this] { activityDrag(); }},
            {"activity-device-100", [this] { activityDevice("activity-device-100", 10ms); }},
            {"activity-flood-1000", [this] { activityDevice("activity-flood-1000", 1ms); }},
        };
        for (const auto& [phase, function] : phases)
            if (only.isEmpty() || only.contains(phase))
                function();
    }

private:
    int nextTenths()
    {
        // Every value differs from the one before, so every one repaints.
        tenths = (tenths + 37) % 261;
        return tenths;
    }

    void report(const juce::String& figure, std::vector<double> values, int misses)
    {
        std::cout << "latency " << name << " " << figure << " " << misses;
        for (auto v : values)
            std::cout << " " << juce::String(v, 3);
        std::cout << std::endl;
    }

    XProbe::Damage* firstInReadout(std::vector<XProbe::Damage>& damage)
    {
        const auto area = subject.readoutInWindow;
        for (auto& d : damage)
            if (area.intersects(juce::Rectangle<int>{d.x, d.y, d.w, d.h}))
                return &d;
        return nullptr;
    }

    void pause(int fromMs, int toMs)
    {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(fromMs, toMs)(random)));
    }

    // The device sends a level; how long until the read-out's pixels change.
    void glassQuiet()
    {
        std::vector<double> values;
        int misses = 0;
        for (int i = 0; i < events; ++i)
        {
            // Any phase against the window's refresh timer.
            pause(20, 45);
            probe.drain();
            const auto sent = Clock::now();
            device->send(levelMessage(nextTenths()));
            const auto area = subject.readoutInWindow;
            auto damage =
                probe.collect(1000ms, true, area.getX(), area.getY(), area.getWidth(), area.getHeight());
            if (auto* hit = firstInReadout(damage))
                values.push_back(msBetween(sent, hit->when));
            else
                ++misses;
        }
        report("glass-quiet", values, misses);
    }

    // The same, while the device floods the link with level messages at
    // 1000 a second that change its other levels but not the read-out's.
    void glassInFlood()
    {
        std::vector<double> values;
        int misses = 0, sent = 0, output12 = 0;
        const auto area = subject.readoutInWindow;
        const auto floodStart = Clock::now();
        auto nextSend = floodStart;
        auto probeDue = nextSend + 200ms;
        bool probing = false;
        Clock::time_point probeSent;

        while (static_cast<int>(values.size()) + misses < events)
        {
            auto now = Clock::now();
            if (now >= nextSend)
            {
                output12 = (output12 + 1) % 260;
                if (!probing && now >= probeDue)
                {
                    probe.drain();
                    probeSent = Clock::now();
                    device->send(levelMessage(nextTenths(), output12));
                    probing = true;
                }
                else
                    device->send(levelMessage(tenths, output12));
                ++sent;
                nextSend += 1ms;
                if (nextSend < now - 5ms)
                    nextSend = now + 1ms;
            }
            now = Clock::now();
            const auto wait =
                std::max(1ms, std::chrono::duration_cast<std::chrono::milliseconds>(nextSend - now));
            if (!probing)
            {
                std::this_thread::sleep_until(nextSend);
                continue;
            }
            auto damage =
                probe.collect(wait, true, area.getX(), area.getY(), area.getWidth(), area.getHeight());
            if (auto* hit = firstInReadout(damage))
            {
                values.push_back(msBetween(probeSent, hit->when));
                probing = false;
                probeDue = Clock::now() +
                           std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 45)(random));
            }
            else if (Clock::now() - probeSent > 1s)
            {
                ++misses;
                probing = false;
                probeDue = Clock::now();
            }
        }
        std::cout << "flood-rate " << name << " "
                  << juce::String(sent / (msBetween(floodStart, Clock::now()) / 1000.0), 0) << std::endl;
        report("glass-flood", values, misses);
    }

    // A flood of distinct levels at 1000 a second for `length`; then how long
    // until the last one is on screen, and whether it is what shows.
    void floodEnds(int rounds, std::chrono::milliseconds length)
    {
        std::vector<double> values;
        int wrong = 0;
        for (int r = 0; r < rounds; ++r)
        {
            pause(100, 200);
            const auto start = Clock::now();
            auto nextSend = start;
            Clock::time_point last;
            while (nextSend < start + length)
            {
                std::this_thread::sleep_until(nextSend);
                last = Clock::now();
                device->send(levelMessage(nextTenths()));
                nextSend += 1ms;
            }
            auto damage = probe.collect(600ms, false, 0, 0, 0, 0);
            double end = 0.0;
            for (const auto& d : damage)
                if (subject.readoutInWindow.intersects(juce::Rectangle<int>{d.x, d.y, d.w, d.h}) &&
                    d.when > last)
                    end = msBetween(last, d.when);
            values.push_back(end);
            const auto shown = onMessageThread(subject.readoutText);
            if (shown != juce::String(tenths / 10.0))
                ++wrong;
        }
        report("flood-end-" + juce::String(length.count()) + "ms", values, wrong);
    }

    // A pointer drag of two pixels on the knob, until the level is on the wire.
    // The device puts the knob in the middle of its travel, for a drag.
    void centreKnob()
    {
        tenths = 130;
        device->send(levelMessage(tenths));
        std::this_thread::sleep_for(200ms);
    }

    void wireDrag()
    {
        centreKnob();
        std::vector<double> values;
        int misses = 0;
        auto point = subject.dragPoint;
        probe.moveTo(point.x, point.y);
        std::this_thread::sleep_for(50ms);
        probe.button(true);
        std::this_thread::sleep_for(50ms);
        for (int i = 0; i < events; ++i)
        {
            pause(5, 25);
            // Up for a while, then down again: the knob stays within its range.
            point.y += ((i / 40) % 2 == 0) ? -2 : 2;
            const auto before = device->count();
            const auto moved = probe.moveTo(point.x, point.y);
            MeterDevice::Arrival arrival;
            if (device->waitFor(before, isLevel, 1000ms, arrival))
                values.push_back(msBetween(moved, arrival.when));
            else
                ++misses;
        }
        probe.button(false);
        report("wire-drag", values, misses);
    }

    // A click on the source button, until the source message is on the wire.
    void wireClick()
    {
        std::vector<double> values;
        int misses = 0;
        probe.moveTo(subject.sourceCentre.x, subject.sourceCentre.y);
        std::this_thread::sleep_for(50ms);
        for (int i = 0; i < events; ++i)
        {
            pause(20, 45);
            probe.button(true);
            std::this_thread::sleep_for(10ms);
            const auto before = device->count();
            // A button acts when it is let go.
            const auto released = probe.button(false);
            MeterDevice::Arrival arrival;
            if (device->waitFor(
                    before,
                    [](const auto& bytes) { return bytes.size() == 13 && bytes[4] == q5::sourceType; },
                    1000ms, arrival))
                values.push_back(msBetween(released, arrival.when));
            else
                ++misses;
        }
        report("wire-click", values, misses);
    }

    // A typed value in the read-out: from the Return key to the wire.
    void wireKey()
    {
        std::vector<double> values;
        int misses = 0;
        for (int i = 0; i < events; ++i)
        {
            const auto target = 10 + (i % 150); // 1.0 to 15.9, never the same twice running
            const auto text = juce::String(target / 10.0, 1);
            probe.moveTo(subject.readoutCentre.x, subject.readoutCentre.y);
            for (int click = 0; click < 2; ++click)
            {
                probe.button(true);
                std::this_thread::sleep_for(5ms);
                probe.button(false);
                std::this_thread::sleep_for(5ms);
            }
            // Typed only into an open editor: in the emulated guest it can
            // take longer to open than the keys take to arrive.
            for (int wait = 0; wait < 100 && !onMessageThread(subject.editing); ++wait)
                std::this_thread::sleep_for(10ms);
            std::this_thread::sleep_for(60ms);
            for (auto c : text)
            {
                const char name[2] = {static_cast<char>(c), 0};
                probe.tap(c == '.' ? "period" : name);
            }
            pause(20, 40);
            const auto before = device->count();
            const auto pressed = probe.key("Return", true);
            MeterDevice::Arrival arrival;
            if (device->waitFor(
                    before,
                    [target](const auto& bytes) { return isLevel(bytes) && tenthsOf(bytes) == target; },
                    1000ms, arrival))
                values.push_back(msBetween(pressed, arrival.when));
            else
            {
                ++misses;
                std::cerr << "wire-key miss: typed " << text << ", the read-out shows "
                          << onMessageThread(subject.readoutText)
                          << (onMessageThread(subject.editing) ? " (still editing)" : "") << std::endl;
            }
            probe.key("Return", false);
            // Past the double-click time, so the next two clicks make a new one.
            std::this_thread::sleep_for(450ms);
        }
        report("wire-key", values, misses);
    }

    // Frames (damage reports closer than 3 ms together count as one) and CPU
    // of every thread but the meter's own, over `length`.
    void measureActivity(const juce::String& figure, std::chrono::milliseconds tick,
                         const std::function<void()>& step)
    {
        constexpr auto length = 10s;
        probe.drain();
        const auto before = threadTimes();
        const auto start = Clock::now();
        std::vector<XProbe::Damage> damage;
        for (auto next = start; next < start + length; next += tick)
        {
            step();
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(next + tick - Clock::now());
            if (wait.count() > 0)
            {
                auto more = probe.collect(wait, false, 0, 0, 0, 0);
                damage.insert(damage.end(), more.begin(), more.end());
            }
        }
        auto more = probe.collect(0ms, false, 0, 0, 0, 0);
        damage.insert(damage.end(), more.begin(), more.end());
        const auto seconds = msBetween(start, Clock::now()) / 1000.0;
        const auto after = threadTimes();

        int frames = 0;
        Clock::time_point lastDamage;
        for (const auto& d : damage)
        {
            if (frames == 0 || d.when - lastDamage > 3ms)
                ++frames;
            lastDamage = d.when;
        }

        const auto ticksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));
        double total = 0.0;
        juce::String perThread;
        for (const auto& [tid, entry] : after)
        {
            if (tid == meterThread)
                continue;
            const auto was = before.count(tid) ? before.at(tid).second : 0L;
            const auto percent = 100.0 * (entry.second - was) / ticksPerSecond / seconds;
            total += percent;
            const auto thread =
                tid == ::getpid() ? juce::String("message") : entry.first.replaceCharacter(' ', '_');
            if (percent > 0.0)
                perThread << " " << thread << ":" << tid << "=" << juce::String(percent, 1);
        }
        std::cout << "activity " << name << " " << figure << " " << juce::String(frames / seconds, 1) << " "
                  << juce::String(total, 1) << perThread << std::endl;
    }

    void activityDrag()
    {
        centreKnob();
        auto point = subject.dragPoint;
        probe.moveTo(point.x, point.y);
        std::this_thread::sleep_for(50ms);
        probe.button(true);
        std::this_thread::sleep_for(50ms);
        int i = 0;
        // A pointer reporting 250 times a second, up and down the knob's travel.
        measureActivity("activity-drag", 4ms,
                        [&]
                        {
                            point.y += ((i++ / 100) % 2 == 0) ? -1 : 1;
                            probe.moveTo(point.x, point.y);
                        });
        probe.button(false);
        std::this_thread::sleep_for(200ms);
    }

    void activityDevice(const juce::String& figure, std::chrono::milliseconds every)
    {
        measureActivity(figure, every, [&] { device->send(levelMessage(nextTenths())); });
        std::this_thread::sleep_for(300ms);
    }

    const juce::String name;
    Subject subject;
    std::shared_ptr<MeterDevice> device;
    const int events;
    const juce::StringArray only;
    XProbe probe;
    int tenths = 130;
    int meterThread = 0;
    std::mt19937 random{29};
};

class FloorWindow final : public juce::DocumentWindow
{
public:
    explicit FloorWindow(MidiPortLayer& ports) : juce::DocumentWindow("Floor", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar(false);
        setTitleBarHeight(0);
        setContentOwned(new Floor(ports), true);
        centreWithSize(580, 300);
        setVisible(true);
    }
};

class LatencyApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Q5 Control Panel"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override
    {
        const auto args = juce::StringArray::fromTokens(commandLine, true);
        const auto subjectName = args.contains("floor") ? juce::String("floor") : juce::String("panel");
        const auto at = args.indexOf("--events");
        const auto events = at >= 0 ? args[at + 1].getIntValue() : 300;
        const auto onlyAt = args.indexOf("--only");
        const auto only =
            onlyAt >= 0 ? juce::StringArray::fromTokens(args[onlyAt + 1], ",", "") : juce::StringArray();

        const auto gadgetAt = args.indexOf("--gadget");
        MidiPortLayer* ports = &bus;
        if (gadgetAt >= 0)
        {
            SystemMidiPorts::silenceSystemMidiErrors();
            device = std::make_shared<GadgetMeterDevice>(args[gadgetAt + 1].toStdString());
            ports = &SystemMidiPorts::instance();
        }
        else
        {
            auto onBus = std::make_shared<BusMeterDevice>();
            bus.setAnnouncesChanges(true);
            bus.plug(onBus);
            busDevice = onBus;
            device = onBus;
        }

        Subject subject;
        juce::Component *readout = nullptr, *source = nullptr, *dragOn = nullptr;
        if (subjectName == "floor")
        {
            window = std::make_unique<FloorWindow>(*ports);
            auto* floor = dynamic_cast<Floor*>(window->getContentComponent());
            dragOn = &floor->knob;
            readout = &floor->readout;
            source = &floor->source;
            subject.readoutText = [floor] { return floor->readout.getText(); };
            subject.editing = [floor] { return floor->readout.isBeingEdited(); };
            subject.ready = [floor] { return floor->isConnected(); };
        }
        else
        {
            window = std::make_unique<NewProjectApplication::MainWindow>(getApplicationName(), *ports);
            // As the program runs: its accessibility bridge follows every change.
            accessibility = std::make_unique<q5::dbus::AtspiBridge>(getApplicationName());
            auto* panel = dynamic_cast<MainComponent*>(window->getContentComponent());
            dragOn = panel->gainSlider.get();
            readout = panel->gainLabel.get();
            source = panel->instButton.get();
            subject.readoutText = [panel] { return panel->gainLabel->getText(); };
            subject.editing = [panel] { return panel->gainLabel->isBeingEdited(); };
            subject.ready = [panel]
            { return panel->gainSlider->isEnabled() && !panel->disconnectOverlay->isVisible(); };
        }
        juce::Component* top = window.get();

        // Measured once the window is on screen and the program connected.
        meterThread = std::thread(
            [this, subject, top, dragOn, readout, source, subjectName, events, only]() mutable
            {
                // A minute: the USB lane's emulated guest starts a program slowly.
                bool ready = false;
                for (int i = 0; i < 1200 && !ready; ++i)
                {
                    ready = onMessageThread([&] { return top->isShowing() && subject.ready(); });
                    if (!ready)
                        std::this_thread::sleep_for(50ms);
                }
                if (!ready)
                {
                    std::cerr << subjectName << " was not on screen and connected within a minute"
                              << std::endl;
                    juce::MessageManager::callAsync([] { juce::JUCEApplication::quit(); });
                    return;
                }
                std::this_thread::sleep_for(1500ms);
                onMessageThread(
                    [&]
                    {
                        subject.window = reinterpret_cast<unsigned long>(
                            top->getPeer() != nullptr ? top->getPeer()->getNativeHandle() : nullptr);
                        const auto origin = top->getScreenPosition();
                        // Off the read-out and its double-click target, on the knob's face.
                        subject.dragPoint = dragOn->getScreenPosition() + juce::Point<int>(20, 16);
                        subject.readoutCentre = readout->getScreenBounds().getCentre();
                        subject.sourceCentre = source->getScreenBounds().getCentre();
                        subject.readoutInWindow = readout->getScreenBounds() - origin;
                        return 0;
                    });
                Meter(subjectName, subject, device, events, only).run();
                juce::MessageManager::callAsync([] { juce::JUCEApplication::quit(); });
            });
    }

    void shutdown() override
    {
        if (meterThread.joinable())
            meterThread.join();
        accessibility = nullptr;
        window = nullptr;
        if (busDevice != nullptr)
            bus.unplug(busDevice);
        device = nullptr;
    }

    void systemRequestedQuit() override { quit(); }

private:
    VirtualMidiBus bus;
    std::shared_ptr<MeterDevice> device;
    std::shared_ptr<BusMeterDevice> busDevice;
    std::unique_ptr<juce::DocumentWindow> window;
    std::unique_ptr<q5::dbus::AtspiBridge> accessibility;
    std::thread meterThread;
};
} // namespace

START_JUCE_APPLICATION(LatencyApplication)
