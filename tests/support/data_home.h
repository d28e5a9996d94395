#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

namespace velatone::test
{
/** A fresh, empty XDG data folder for one test: $XDG_DATA_HOME points at it
    while this lives (for this process and the ones it starts), and it goes
    afterwards with everything in it. */
class ScopedDataHome
{
public:
    ScopedDataHome()
        : folder (makeFolder())
    {
        if (const auto* old = std::getenv (kVariable))
            previous = old;
        ::setenv (kVariable, folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedDataHome()
    {
        if (previous)
            ::setenv (kVariable, previous->c_str(), 1);
        else
            ::unsetenv (kVariable);
        folder.deleteRecursively();
    }

    ScopedDataHome (const ScopedDataHome&) = delete;
    ScopedDataHome& operator= (const ScopedDataHome&) = delete;

    /** Where the presets go under it. */
    juce::File presets() const { return folder.getChildFile ("velatone/presets"); }

    const juce::File folder;

private:
    static constexpr const char* kVariable = "XDG_DATA_HOME";

    /** Made in one step, so that tests running side by side never share one. */
    static juce::File makeFolder()
    {
        auto path = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velatone-data-home-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp (path.data()) == nullptr)
            throw std::runtime_error ("cannot make a folder for the test's data");
        return juce::File (path);
    }

    std::optional<std::string> previous;
};
} // namespace velatone::test
