#pragma once

#include "parameters.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

/** The user's presets: a sound as a file. A preset is a small JSON text that
    names its format and version and holds the sound's parameters by their IDs,
    in plain units:

        {
          "format": "velatone-preset",
          "version": 1,
          "parameters": {
            "outputGain": 0.85,
            "toneMode": "Hold",
            "baseMidiNote": 60,
            "phoneFilterOn": true,
            ...
          }
        }

    A real or an integer is a number, a switch true or false, a choice its
    label. Every parameter of the table goes in, so that a parameter added
    later is saved without a change here, except the few that kLeftOut names.
    Reading is forgiving: what it cannot use is skipped and said, and a
    parameter the file does not hold takes its default, so a preset made
    before a parameter existed sounds as it did (new parameters are neutral by
    default). The name is the file's, never written inside it. */
namespace velatone::presets
{
inline constexpr const char* kFormatName = "velatone-preset";
/** Raised only for a change that an older reader would get wrong; new
    parameters and new choices need none (an older reader skips them). */
inline constexpr int kFormatVersion = 1;
inline constexpr const char* kExtension = ".json";
/** Far above a real preset (about 2 KiB), low enough that a hostile file is
    refused before it is read. */
inline constexpr size_t kMaxFileBytes = 64u << 10;
/** The most skipped values listed one by one; a file with more says how many. */
inline constexpr int kMaxListedSkips = 20;

/** The parameters a preset leaves alone: they are no part of a sound. A
    recording in progress is an action; the pattern slot and its length choose
    among the session's own phone numbers and belong with them in the saved
    state (a preset holds no patterns, so a slot would name whatever the
    session holding it has there). The factory program is where a sound
    started, not the sound: choosing one applies its values, which a preset
    sets itself, and the block that applies a program chosen through its
    parameter could do so over the preset's values. */
inline constexpr std::array<std::string_view, 4> kLeftOut { params::arpRecord, params::arpPatternSlot, params::arpPatternLength,
                                                            params::programSelect };

constexpr bool holds (std::string_view id) noexcept
{
    return params::indexOf (id) >= 0 && std::find (kLeftOut.begin(), kLeftOut.end(), id) == kLeftOut.end();
}

/** A sound: the plain value of each parameter a preset holds, by the
    parameter's place in the table; nothing for the ones it leaves out. */
struct Sound
{
    std::array<std::optional<float>, params::count> values {};

    /** Every parameter a preset holds at its default. */
    static Sound defaults();

    std::optional<float> valueOf (std::string_view id) const;
    bool operator== (const Sound&) const = default;
};

/** The file's text for `sound`: UTF-8, one parameter a line, every number in
    the shortest form that reads back as the same value. */
juce::String toText (const Sound& sound);

/** What a preset's text gave. */
struct Reading
{
    /** Nothing when the text is no preset at all (not JSON, no object, another
        format, no parameters): `problem` then says why. */
    std::optional<Sound> sound;
    juce::String problem;
    /** What was skipped, one short sentence each ("skipped the unknown
        parameter ..."): unknown parameters, values of the wrong type or
        outside their ranges, and first a newer format or a broken version. */
    juce::StringArray skipped;
};

/** Reads a preset's text (see the namespace's comment for what it forgives). */
Reading fromText (std::string_view text);
} // namespace velatone::presets
