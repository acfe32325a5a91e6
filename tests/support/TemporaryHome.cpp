#include "TemporaryHome.h"

#include <cstdlib>
#include <stdexcept>
#include <stdlib.h>

namespace TestSupport
{
namespace
{
    const char* const variables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR" };

    // Test processes run side by side: picking a free name and then creating it
    // lets two of them share one home, so the folder is made under its name at once.
    juce::File makeOwnFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("vrn-home-XXXXXX")
                           .getFullPathName()
                           .toStdString();

        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot make a temporary home folder");

        return juce::File (pattern);
    }
} // namespace

TemporaryHome::TemporaryHome() :
    home (makeOwnFolder())
{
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
