#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <span>
#include <string_view>

namespace velatone::render
{
/** The values an option accepts from `min` to `max`, and the unit its help and
    its messages give them in. */
struct ValueRange
{
    double min;
    double max;
    const char* unit = ""; // " ms", " dB" and the like, with its space
};

/** "60 to 240 BPM". */
juce::String describe (const ValueRange& range);

/** A decimal number such as 12, -3.5, .5 or 1e3 (spaces around it aside), for
    `option`. Hexadecimal, "inf" and "nan", which the C library would read, are
    refused, as is anything else: a typo must not become a value. */
double readDecimal (const juce::String& option, const juce::String& text);

/** A decimal number inside `range`. */
double readDecimal (const juce::String& option, const juce::String& text, const ValueRange& range);

/** A whole decimal number inside `range` (written as 44100 or 44100.0): a
    fraction is refused, never rounded. */
int readWhole (const juce::String& option, const juce::String& text, const ValueRange& range);

/** A whole number of 64 bits, decimal or hexadecimal after "0x" (a seed is an
    arbitrary bit pattern, often written in hexadecimal). */
juce::int64 readSeed (const juce::String& option, const juce::String& text);

/** A name compared as the renderer compares names: case, spaces, dashes and
    underscores do not count, so "one-shot" is "OneShot" and "north-america"
    is "North America". */
juce::String simplified (const juce::String& name);

/** A name as the command line shows it: "OneShot" as "one-shot", "North
    America" as "north-america"; a name without lower-case letters, such as
    "1/4T", as it is. */
juce::String commandLineName (std::string_view label);

/** The index of the one of `labels` that `text` names, or a whole number from
    0 to the last index; throws RenderError (exitUsage) naming `option` and
    the labels otherwise. */
int readChoice (const juce::String& option, const juce::String& text, std::span<const char* const> labels);

/** A switch's value in a batch cell or a config file: 1, yes, true or on, or
    0, no, false or off (in any case); nullopt for anything else. */
std::optional<bool> readSwitch (const juce::String& text);

/** The labels as the command line shows them, "a, b, c". */
juce::String listOf (std::span<const char* const> labels);
} // namespace velatone::render
