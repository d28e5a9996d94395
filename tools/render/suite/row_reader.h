#pragma once

// A suite's rows read back from JSON that anyone may have edited: a
// manifest's, and the same rows in a receiver's results.json. One reader, so
// that both refuse the same things with the same words.

#include "files/confined_folder.h"
#include "suite_plan.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

namespace velatone::render::suite
{
/** "a string", "a number", "an array"...: a JSON value's type, for messages. */
juce::String typeOf (const juce::var& v);

/** A value as a message quotes it, its control characters as escapes. */
juce::String quoted (const juce::String& value);

/** Each row as the suite writes it, or the reason it is not, naming the row
    and the field. The names it takes come from the suite's own tables. */
class RowReader
{
public:
    /** What a row holds beside the manifest's fields (kManifestFields, and
        kSecondValueField for a grid's suite). */
    struct Shape
    {
        bool options = true;                        // results.json leaves the command lines to the manifest
        std::span<const std::string_view> extra {}; // fields read by the caller, after read()
    };

    /** `refusal` starts every message ("FILE is not a suite's manifest: ").
        When `folder` is given, every file name must stay inside it (see
        ConfinedFolder). */
    RowReader (juce::String refusal, const SuiteLimits& limits, std::optional<juce::File> folder, Shape shape);

    /** Row `rowNumber` (from 1), checked whole but for its extra fields, which the caller reads next. */
    SuiteFile read (const juce::var& row, int rowNumber);

    /** An item of the talk-off suite's channel_time. */
    ChannelTime readTime (const juce::var& item, int index);

    // The current row's fields, for the caller's extra ones: each throws
    // RenderError (exitInput) naming the row and the field.
    [[noreturn]] void fail (const juce::String& why) const;
    juce::String fieldAt (const char* name) const;
    const juce::var& field (const juce::var& row, const char* name) const;
    juce::String string (const juce::var& row, const char* name) const;
    juce::String oneOf (const juce::var& row, const char* name, const juce::StringArray& known) const;
    juce::String keys (const juce::var& row, const char* name) const;
    /** What a receiver hears of a row: keys, or in the cid suite messages as
        messageLine writes them, printable ASCII. */
    juce::String heard (const juce::var& row, const char* name) const;
    double number (const juce::var& row, const char* name) const;
    bool boolean (const juce::var& row, const char* name) const;
    juce::StringArray strings (const juce::var& row, const char* name) const;
    std::vector<double> numbers (const juce::var& row, const char* name) const;

private:
    juce::String fileName (const juce::var& row);
    signalling::System systemOf (const juce::var& row, const juce::String& property) const;

    juce::String refusal;
    const SuiteLimits& suite;
    std::optional<ConfinedFolder> files;
    Shape shape;
    juce::StringArray codecs, verdicts;
    juce::StringArray systems;             // the signalling systems the suite's rows may name; none for DTMF
    juce::StringPairArray units { false }; // by property, the reference's included
    std::unordered_map<std::string, juce::String> rowsByFile;
    juce::String where;
};
} // namespace velatone::render::suite
