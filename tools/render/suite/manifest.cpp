#include "manifest.h"

#include "render_options.h"

namespace velatone::render::suite
{
namespace
{
    juce::String csvField (const juce::String& field)
    {
        if (! field.containsAnyOf (",\"\r\n"))
            return field;
        return "\"" + field.replace ("\"", "\"\"") + "\"";
    }

    juce::String verdictText (Verdict v)
    {
        const auto name = nameOf (v);
        return juce::String (name.data(), name.size());
    }
} // namespace

juce::String signallingName (signalling::System system) { return signalling::tableOf (system).optionName; }

juce::String quotedCommandLine (const juce::StringArray& words)
{
    juce::StringArray quoted;
    for (const auto& w : words)
        quoted.add (w.isNotEmpty() && w.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.:=/+") ? w
                                                                                                                               : "'" + w.replace ("'", "'\\''") + "'");
    return quoted.joinIntoString (" ");
}

juce::String toCsv (const Manifest& manifest)
{
    // Lines joined once at the end: a JUCE string grows by copying itself whole.
    juce::StringArray lines;
    juce::StringArray columns;
    for (auto name : kManifestFields)
        columns.add (juce::String (name.data(), name.size()));
    const auto grid = ! manifest.files.empty() && manifest.files.front().secondValue.has_value();
    if (grid)
        columns.add (kSecondValueField);
    const auto otherSignalling = ! manifest.files.empty() && manifest.files.front().signalling.has_value();
    if (otherSignalling)
        columns.add (kSignallingField);
    lines.add (columns.joinIntoString (","));
    for (const auto& f : manifest.files)
    {
        const juce::StringArray row { f.file, manifest.suite, f.property, valueText (f.value), f.unit,
                                      f.codec, f.digits, verdictText (f.verdict), f.heardIfAccepted, f.heardIfRejected,
                                      quotedCommandLine (f.options) };
        juce::StringArray fields;
        for (const auto& field : row)
            fields.add (csvField (field));
        if (grid)
            fields.add (valueText (f.secondValue.value_or (0.0)));
        if (otherSignalling)
            fields.add (f.signalling ? signallingName (*f.signalling) : juce::String());
        lines.add (fields.joinIntoString (","));
    }
    return lines.joinIntoString ("\n") + "\n";
}

juce::String toJson (const Manifest& manifest)
{
    juce::Array<juce::var> rows;
    for (const auto& f : manifest.files)
    {
        auto* row = new juce::DynamicObject();
        row->setProperty ("file", f.file);
        row->setProperty ("suite", manifest.suite);
        row->setProperty ("property", f.property);
        row->setProperty ("value", f.value);
        row->setProperty ("unit", f.unit);
        row->setProperty ("codec", f.codec);
        row->setProperty ("digits", f.digits);
        row->setProperty ("verdict", verdictText (f.verdict));
        row->setProperty ("heard_if_accepted", f.heardIfAccepted);
        row->setProperty ("heard_if_rejected", f.heardIfRejected);
        juce::Array<juce::var> options;
        for (const auto& o : f.options)
            options.add (o);
        row->setProperty ("options", options);
        if (f.secondValue)
            row->setProperty (kSecondValueField, *f.secondValue);
        if (f.signalling)
            row->setProperty (kSignallingField, signallingName (*f.signalling));
        rows.add (juce::var (row));
    }
    auto* root = new juce::DynamicObject();
    root->setProperty ("suite", manifest.suite);
    root->setProperty ("files", rows);
    if (! manifest.channelTime.empty())
    {
        juce::Array<juce::var> times;
        for (const auto& t : manifest.channelTime)
        {
            auto* time = new juce::DynamicObject();
            time->setProperty ("property", t.property);
            time->setProperty ("value", t.value);
            time->setProperty ("codec", t.codec);
            time->setProperty ("material", t.material);
            time->setProperty ("files", t.files);
            time->setProperty ("hours", t.seconds / 3600.0);
            times.add (juce::var (time));
        }
        root->setProperty (kChannelTimeField, times);
    }
    return juce::JSON::toString (juce::var (root)) + "\n";
}
} // namespace velatone::render::suite
