#include "TemporaryHome.h"

#include <cstdlib>

namespace TestSupport
{
namespace
{
    const char* const variables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR" };
}

TemporaryHome::TemporaryHome() :
    home (juce::File::getSpecialLocation (juce::File::tempDirectory)
              .getNonexistentChildFile ("vrn-home", "", false))
{
    home.createDirectory();

    for (auto* name : variables)
    {
        if (auto* value = std::getenv (name))
            saved.set (name, value);

        ::unsetenv (name);
    }

    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

TemporaryHome::~TemporaryHome()
{
    for (auto* name : variables)
    {
        if (saved.containsKey (name))
            ::setenv (name, saved[name].toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    home.deleteRecursively();
}
} // namespace TestSupport
