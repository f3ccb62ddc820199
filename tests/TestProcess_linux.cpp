#include "TestProcess.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <dlfcn.h>

testsupport::TestProcess::TestProcess()
{
    // JUCE loads the X libraries at run time and unloads them at exit; kept
    // loaded, whatever they leave behind is reported under their own names.
    for (const auto* library : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1",
                                "libXrender.so.1", "libXrandr.so.2"})
        dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);

    // Keep the tests away from the user's own login items. Made atomically:
    // test processes run side by side.
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("q5-tests-config-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    scratch = juce::File(juce::String(mkdtemp(pattern.data())));
    setenv("XDG_CONFIG_HOME", scratch.getFullPathName().toRawUTF8(), 1);
}

testsupport::TestProcess::~TestProcess()
{
    scratch.deleteRecursively();
}

int testsupport::TestProcess::runApplication(int argc, char** argv)
{
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
