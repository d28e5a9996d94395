#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <sys/types.h>

namespace velatone::render
{
/** A file named on the command line or in a batch cell, relative to `base`
    unless absolute. Unlike juce::File::getChildFile, a leading "~" is a name
    like any other: the shell has already expanded what the user meant as the
    home folder, and a batch cell names a file beside its batch file. */
juce::File fileArgument (const juce::String& text, const juce::File& base);

/** The same for an output, where "-" means standard output. */
juce::File outputArgument (const juce::String& text, const juce::File& base);

/** The two relative to the current folder, which is only asked for when the
    path is relative (a batch of millions of rows gives absolute paths). */
juce::File fileArgument (const juce::String& text);
juce::File outputArgument (const juce::String& text);

/** The path that stands for standard output. */
juce::File standardOutput();

/** What an output path leads to once its symbolic links are followed. */
struct OutputDestination
{
    enum class Kind
    {
        newFile,      // nothing there yet: a file is made
        existingFile, // a regular file, replaced whole when the output is done
        stream,       // a device, a FIFO, a socket or standard output: written as it goes
    };

    Kind kind = Kind::newFile;
    std::string path; // the final path, every link followed; empty for standard output
    bool isStandardOutput = false;
    bool isPipe = false; // a FIFO or a socket, which can never be rewound
    mode_t mode = 0;     // an existing file's permissions, which its replacement keeps
    uid_t owner = 0;
    gid_t group = 0;
};

/** Looks at where `target` leads without touching it. Throws RenderError
    (exitOutput) for a folder, a folder that does not exist, a loop of links,
    a file that may not be written (no write permission for this user, or none
    for anyone: a file made read-only on purpose is not replaced, not even by
    root), and standard output when it is a terminal. */
OutputDestination findDestination (const juce::File& target);

/** A key that two paths share exactly when writing one would write the other
    (the same file through a link, or the same path spelt two ways); none for
    the null device, which any number of outputs may share. */
std::optional<std::string> destinationKey (const juce::File& file);
} // namespace velatone::render
