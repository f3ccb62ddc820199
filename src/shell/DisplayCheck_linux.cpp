#include "shell/DisplayCheck.h"

#include <dlfcn.h>

namespace q5
{
juce::String whyNoDisplay()
{
    // The framework opens the X11 libraries at run time and, when it cannot,
    // simply finds no screens.
    for (const auto* library : {"libX11.so.6", "libXext.so.6"})
    {
        if (void* handle = dlopen(library, RTLD_LAZY | RTLD_LOCAL))
        {
            dlclose(handle);
            continue;
        }
        return juce::String("cannot load ") + library +
               ", the X11 client library it needs to show its window";
    }
    return "no display to show the panel on";
}
} // namespace q5
