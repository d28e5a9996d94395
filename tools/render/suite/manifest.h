#pragma once

// A suite's manifest: one row per file with what was varied, the keys it
// holds and the verdict a receiver should reach, written twice with the same
// rows, as manifest.csv for spreadsheets and manifest.json for programs. The
// talk-off suite's manifest.json also states the hours of channel time behind
// each of its conditions.

#include "render_app.h"
#include "suite_plan.h"

#include <array>
#include <string_view>
#include <vector>

namespace velatone::render::suite
{
inline constexpr const char* kManifestCsv = "manifest.csv";
inline constexpr const char* kManifestJson = "manifest.json";

/** The fields of a row, in their order: the columns of manifest.csv, and the
    properties of each object in manifest.json's "files", which holds nothing else. */
inline constexpr std::array<std::string_view, 11> kManifestFields { "file", "suite", "property", "value", "unit", "codec", "digits", "verdict",
                                                                    "heard_if_accepted", "heard_if_rejected", "options" };

/** The field that the window suite's rows add after the others, in
    manifest.csv and manifest.json alike: the grid's down value, "value"
    being its across value. No other suite's row has it. */
inline constexpr const char* kSecondValueField = "second_value";

/** The field that the rows of a suite of another signalling system than DTMF
    (r1, r2) add after the others, in manifest.csv and manifest.json alike:
    the system of the file's signals, as --signalling names it ("mf-r1",
    "r2-forward", "r2-backward"), which tells a receiver what to listen for.
    No DTMF suite's row has it. */
inline constexpr const char* kSignallingField = "signalling";

/** The system a manifest row's "signalling" names it. */
juce::String signallingName (signalling::System system);

/** The field of manifest.json that the talk-off suite adds beside "suite" and
    "files": the hours of channel time of each condition, as ChannelTime
    holds them, in its properties "property", "value", "codec", "material",
    "files" and "hours". */
inline constexpr const char* kChannelTimeField = "channel_time";

struct Manifest
{
    juce::String suite;
    std::vector<SuiteFile> files;
    std::vector<ChannelTime> channelTime; // the talk-off suite's, empty for the others
};

juce::String toCsv (const Manifest& manifest);
juce::String toJson (const Manifest& manifest);

/** Reads manifest.json in `folder`, which anyone may have edited, through
    readInputFile (a regular file of at most kMaxManifestBytes) and
    parseManifest. Throws RenderError: exitInput when it is missing, cannot
    be read or is not a suite's manifest, exitInterrupted when `cancel` rises. */
Manifest readManifest (const juce::File& folder, const CancelFlag* cancel = nullptr);

/** A manifest's text, checked whole against what the suite writes: JSON
    (see parseJsonInput), a suite the renderer knows, and in each row exactly
    the fields of kManifestFields, each of its type, with a property, unit,
    codec and verdict the suite has, keys for keys, and a file name that no
    other row has, inside `folder` (see ConfinedFolder); the window suite's
    rows have kSecondValueField too, and no other suite's do. Throws RenderError
    (exitInput) naming the row and the field, with the value as shownText
    shows it; exitInterrupted when `cancel` rises. */
Manifest parseManifest (std::string_view json, const juce::File& folder, const CancelFlag* cancel = nullptr);

/** A command line as a shell would take it back: words with spaces or quotes in single quotes. */
juce::String quotedCommandLine (const juce::StringArray& words);
} // namespace velatone::render::suite
