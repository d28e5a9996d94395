#pragma once

#include "programs/preset.h"

#include <juce_core/juce_core.h>

namespace velatone::presets
{
/** The longest name, in characters: long enough to describe a sound, short
    enough that any name (four bytes a character at most) with the extension
    fits the 255 bytes of a file name. */
inline constexpr int kMaxNameLength = 60;
static_assert (kMaxNameLength * 4 + std::string_view (kExtension).size() <= 255);

/** Where the user's presets live: "velatone/presets" in the XDG data folder,
    $XDG_DATA_HOME when it is set to an absolute path, ~/.local/share otherwise. */
juce::File userFolder();

/** `name` as a preset's name, safe as a file's: path separators become "-",
    control characters go, as do leading dots and spaces and trailing spaces,
    and it is cut to kMaxNameLength characters. Any other character, in any
    script, is kept. Empty when nothing is left. */
juce::String sanitisedName (const juce::String& name);

/** How a user tells a preset's file from a preset's name (the renderer's
    --preset NAME|FILE): a path holds a "/" or ends in kExtension, and
    anything else is a name. */
inline bool isPresetPath (const juce::String& given) { return given.containsChar ('/') || given.endsWith (kExtension); }

/** Reads the preset in `file`; a file that cannot be read (missing, a folder,
    a FIFO, larger than kMaxFileBytes) is no preset, and `problem` says why. */
Reading readFile (const juce::File& file);

/** The user's presets in one folder, one file each, named as the preset.
    Message thread (or any thread but the audio thread): every call reads or
    writes files. */
class Folder
{
public:
    explicit Folder (juce::File location = userFolder());

    const juce::File& location() const noexcept { return folder; }

    /** The presets' names, in the order a menu lists them (case aside,
        alphabetical). Files whose names are not names sanitisedName() keeps
        are not presets, nor are hidden files and folders. */
    juce::StringArray names() const;

    /** The file of the preset `name` (sanitised), whether or not it exists. */
    juce::File fileFor (const juce::String& name) const;

    Reading load (const juce::String& name) const { return readFile (fileFor (name)); }

    /** What a change to the folder came to. */
    struct Outcome
    {
        enum class Result
        {
            done,
            exists, // nothing changed: another preset has the name, and overwriting was not asked for
            failed,
        };
        Result result = Result::failed;
        juce::String name;    // the preset's name, sanitised
        juce::String message; // for exists and failed: what to tell the user
        bool ok() const noexcept { return result == Result::done; }
    };

    /** Saves `sound` as the preset `name`: written whole to a hidden file beside
        it, flushed to the disk, then renamed into place, so that the preset is
        the old one or the new one and never half of either. */
    Outcome save (const juce::String& name, const Sound& sound, bool overwrite) const;
    Outcome rename (const juce::String& from, const juce::String& to, bool overwrite) const;
    Outcome remove (const juce::String& name) const;

private:
    /** Moves `from` to the preset `name`'s file; `failure` begins the message of a move that failed. */
    Outcome moveIntoPlace (const juce::File& from, const juce::String& name, bool overwrite, const juce::String& failure) const;

    juce::File folder;
};
} // namespace velatone::presets
