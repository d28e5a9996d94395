#include "programs/preset.h"

#include "state/json_text.h"

#include <charconv>
#include <cmath>

namespace velatone::presets
{
namespace
{
    const juce::Identifier kFormatKey { "format" };
    const juce::Identifier kVersionKey { "version" };
    const juce::Identifier kParametersKey { "parameters" };

    /** The longest piece of a file's text that a message quotes. */
    constexpr int kMaxQuotedCharacters = 40;

    const juce::JSON::FormatOptions kOneLine = juce::JSON::FormatOptions().withSpacing (juce::JSON::Spacing::singleLine);

    /** A value from the file as a message shows it: as JSON (so that control
        characters come out escaped), cut short. */
    juce::String quoted (const juce::var& value)
    {
        auto text = juce::JSON::toString (value, kOneLine);
        if (text.length() > kMaxQuotedCharacters)
            text = text.substring (0, kMaxQuotedCharacters) + juce::String::fromUTF8 ("\xe2\x80\xa6");
        return text;
    }

    juce::String number (float value)
    {
        // The shortest text that reads back as the same float.
        std::array<char, 32> digits {};
        const auto [end, error] = std::to_chars (digits.data(), digits.data() + digits.size(), value);
        return error == std::errc() ? juce::String (digits.data(), (size_t) (end - digits.data())) : juce::String (value);
    }

    juce::String labelOf (const params::Spec& row, int index) { return juce::String::fromUTF8 (row.labels[(size_t) index]); }

    juce::String valueText (const params::Spec& row, float value)
    {
        switch (row.kind)
        {
            case params::Kind::real: return number (value);
            case params::Kind::integer: return juce::String (juce::roundToInt (value));
            case params::Kind::toggle: return value > 0.5f ? "true" : "false";
            case params::Kind::choice: break;
        }
        return juce::JSON::toString (labelOf (row, juce::jlimit (0, (int) row.max, juce::roundToInt (value))), kOneLine);
    }

    bool isNumber (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); }
    bool isWhole (double v) { return juce::exactlyEqual (std::floor (v), v); }

    juce::String rangeText (const params::Spec& row) { return number (row.min) + " to " + number (row.max); }

    /** The plain value `given` means for the parameter of `row`, or why it means none. */
    std::optional<float> plainValue (const params::Spec& row, const juce::var& given, juce::String& why)
    {
        const auto asDouble = isNumber (given) ? (double) given : std::numeric_limits<double>::quiet_NaN();
        const auto inRange = std::isfinite (asDouble) && asDouble >= row.min && asDouble <= row.max;
        switch (row.kind)
        {
            case params::Kind::real:
                if (inRange)
                    return (float) asDouble;
                why = isNumber (given) ? "is outside " + rangeText (row) : "is not a number";
                return std::nullopt;

            case params::Kind::integer:
                if (inRange && isWhole (asDouble))
                    return (float) asDouble;
                why = isNumber (given) ? "is not a whole number from " + rangeText (row) : "is not a number";
                return std::nullopt;

            case params::Kind::toggle:
                if (given.isBool())
                    return (bool) given ? 1.0f : 0.0f;
                if (inRange && isWhole (asDouble))
                    return (float) asDouble;
                why = "is neither true nor false";
                return std::nullopt;

            case params::Kind::choice: break;
        }

        // A choice by its label, or by its place in the list.
        if (given.isString())
            for (int i = 0; i <= (int) row.max; ++i)
                if (labelOf (row, i).equalsIgnoreCase (given.toString()))
                    return (float) i;
        if (inRange && isWhole (asDouble))
            return (float) asDouble;

        juce::StringArray labels;
        for (int i = 0; i <= (int) row.max; ++i)
            labels.add (juce::JSON::toString (labelOf (row, i), kOneLine));
        why = "is not one of " + labels.joinIntoString (", ");
        return std::nullopt;
    }

    void addSkip (Reading& reading, int& skips, const juce::String& what)
    {
        if (++skips <= kMaxListedSkips)
            reading.skipped.add (what);
    }
} // namespace

//==============================================================================
Sound Sound::defaults()
{
    Sound sound;
    for (size_t i = 0; i < params::kTable.size(); ++i)
        if (holds (params::kTable[i].id))
            sound.values[i] = params::kTable[i].def;
    return sound;
}

std::optional<float> Sound::valueOf (std::string_view id) const
{
    const auto index = params::indexOf (id);
    return index >= 0 ? values[(size_t) index] : std::nullopt;
}

juce::String toText (const Sound& sound)
{
    juce::StringArray lines;
    for (size_t i = 0; i < params::kTable.size(); ++i)
        if (const auto& value = sound.values[i]; value && holds (params::kTable[i].id))
            lines.add ("    " + juce::JSON::toString (juce::String (params::kTable[i].id), kOneLine) + ": " + valueText (params::kTable[i], *value));

    return "{\n"
           "  \"format\": "
           + juce::JSON::toString (juce::String (kFormatName), kOneLine) + ",\n"
           + "  \"version\": " + juce::String (kFormatVersion) + ",\n"
           + "  \"parameters\": {\n"
           + lines.joinIntoString (",\n") + "\n"
           + "  }\n"
           + "}\n";
}

Reading fromText (std::string_view text)
{
    Reading reading;
    const auto json = state::parseJsonText (text);
    using Fault = state::JsonReading::Fault;
    switch (json.fault)
    {
        case Fault::none: break;
        case Fault::tooLarge:
        case Fault::notUtf8: reading.problem = "it is not UTF-8 text"; return reading;
        case Fault::shape:
        case Fault::syntax: reading.problem = "it is not JSON (" + json.detail + ")"; return reading;
    }

    if (json.value.isVoid())
    {
        reading.problem = "it is empty";
        return reading;
    }
    const auto* root = json.value.getDynamicObject();
    if (root == nullptr || root->getProperty (kFormatKey) != juce::var (kFormatName))
    {
        reading.problem = "it is not a Velatone preset (no \"format\": \"" + juce::String (kFormatName) + "\")";
        return reading;
    }
    const auto* parameters = root->getProperty (kParametersKey).getDynamicObject();
    if (parameters == nullptr)
    {
        reading.problem = "it holds no \"parameters\" object";
        return reading;
    }

    const auto& version = root->getProperty (kVersionKey);
    const auto versionNumber = isNumber (version) ? (double) version : 0.0;
    if (versionNumber > kFormatVersion)
        reading.skipped.add ("it is for a newer Velatone (preset format " + quoted (version) + "; this one reads format " + juce::String (kFormatVersion)
                             + "): what this one does not know is skipped");
    else if (version.isVoid())
        reading.skipped.add ("it names no format version: read as format " + juce::String (kFormatVersion));
    else if (! (versionNumber >= 1.0))
        reading.skipped.add ("its \"version\", " + quoted (version) + ", is no format version: read as format " + juce::String (kFormatVersion));

    auto sound = Sound::defaults();
    int skips = 0;
    for (const auto& [name, given] : parameters->getProperties())
    {
        const auto id = name.toString();
        const auto index = params::indexOf (id.toStdString());
        if (index < 0)
        {
            addSkip (reading, skips, "skipped the unknown parameter " + quoted (id));
            continue;
        }
        if (! holds (params::kTable[(size_t) index].id))
        {
            addSkip (reading, skips, "skipped " + id + ", which a preset does not hold");
            continue;
        }

        const auto& row = params::kTable[(size_t) index];
        juce::String why;
        if (const auto value = plainValue (row, given, why))
            sound.values[(size_t) index] = *value;
        else
            addSkip (reading, skips, "skipped " + id + ": " + quoted (given) + " " + why + " (it takes its default, " + valueText (row, row.def) + ")");
    }
    if (skips > kMaxListedSkips)
        reading.skipped.add ("skipped " + juce::String (skips - kMaxListedSkips) + " more");

    reading.sound = sound;
    return reading;
}
} // namespace velatone::presets
