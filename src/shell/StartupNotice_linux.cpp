// The X11 headers come only with this switch, and only into this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "shell/StartupNotice_linux.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// A value as the protocol quotes it: backslash before '"', '\' and ' '.
juce::String quoted(const juce::String& value)
{
    juce::String out;
    for (auto p = value.getCharPointer(); !p.isEmpty(); ++p)
    {
        if (*p == '"' || *p == '\\' || *p == ' ')
            out << '\\';
        out << juce::String::charToString(*p);
    }
    return out;
}
} // namespace

void StartupNotice::finish(const juce::String& startupId)
{
    if (startupId.isEmpty())
        return;

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = juce::X11Symbols::getInstance();
    const auto root = x11->xRootWindow(display, x11->xDefaultScreen(display));

    // The message goes out from a window of the sender's, 20 bytes an event,
    // the first marked as the beginning, NUL-terminated.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const auto sender = x11->xCreateWindow(display, root, -100, -100, 1, 1, 0, CopyFromParent, InputOnly,
                                           nullptr, CWOverrideRedirect, &attributes);
    const auto begin = juce::XWindowSystemUtilities::Atoms::getCreating(display, "_NET_STARTUP_INFO_BEGIN");
    const auto more = juce::XWindowSystemUtilities::Atoms::getCreating(display, "_NET_STARTUP_INFO");

    const auto text = "remove: ID=" + quoted(startupId);
    const auto* bytes = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8() + 1;

    for (size_t offset = 0; offset < length; offset += 20)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = sender;
        event.xclient.message_type = offset == 0 ? begin : more;
        event.xclient.format = 8;
        for (size_t i = 0; i < 20 && offset + i < length; ++i)
            event.xclient.data.b[i] = bytes[offset + i];
        x11->xSendEvent(display, root, False, PropertyChangeMask, &event);
    }

    x11->xDestroyWindow(display, sender);
    x11->xFlush(display);
}
