#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace velatone::render
{
/** A folder whose input names files inside it (a suite's manifest, its
    WAV files), which anyone may have edited or filled with links. A name is
    read only when it stays inside the folder: relative, without "..", and
    with every symbolic link on its way leading to somewhere inside the
    folder, each component looked at with lstat rather than followed blindly. */
class ConfinedFolder
{
public:
    explicit ConfinedFolder (const juce::File& folder);

    /** Why `relativePath` may not be read, as the end of a sentence that
        starts with the path ("lies outside its folder"), or nothing when it
        may. A path that does not exist may be read: reading it fails on its
        own. One that exists must end in a regular file, not a FIFO or a
        device, which a reader would wait on for ever. */
    std::optional<juce::String> problemWith (const juce::String& relativePath) const;

private:
    std::optional<juce::String> problemWithComponent (const std::string& path, bool last) const;

    std::string folder;
    std::string resolvedFolder; // with its own links followed: what "inside" is measured against
};
} // namespace velatone::render
