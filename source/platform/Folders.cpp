/*
 * Resolves the user's folders from XDG variables, with fallbacks relative to the home folder. Each
 * variable is accepted only when it holds an absolute path. The home folder itself comes from HOME
 * under the same rule, and from JUCE's own lookup otherwise.
 */
#include "Folders.h"

#include <cstdlib>

namespace Platform
{
namespace
{
    juce::File homeFolder()
    {
        if (auto* home = std::getenv ("HOME"); home != nullptr && juce::File::isAbsolutePath (home))
            return juce::File (home);

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }

    // XDG asks that a relative or empty value be ignored.
    juce::File folderFromEnvironment (const char* variable, const char* homeRelativeDefault)
    {
        if (auto* value = std::getenv (variable); value != nullptr && juce::File::isAbsolutePath (value))
            return juce::File (value);

        return homeFolder().getChildFile (homeRelativeDefault);
    }
} // namespace

juce::File roamingAppDataFolder() { return folderFromEnvironment ("XDG_CONFIG_HOME", ".config"); }
juce::File localAppDataFolder() { return folderFromEnvironment ("XDG_DATA_HOME", ".local/share"); }
juce::File commonDocumentsFolder() { return folderFromEnvironment ("XDG_DOCUMENTS_DIR", "Documents"); }

bool isSingleFolderEntry (const juce::String& name)
{
    // Both slash and backslash are rejected, so a name never splits into path parts under either
    // convention. For example, "a/b", ".." and "" give false, while "my preset" gives true.
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\") && ! name.containsChar (0);
}
} // namespace Platform
