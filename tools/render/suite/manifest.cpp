#include "manifest.h"

#include "render_options.h"

namespace velatone::render::suite
{
namespace
{
    const juce::StringArray kColumns { "file", "suite", "property", "value", "unit", "codec", "digits", "verdict", "heard_if_accepted", "heard_if_rejected",
                                       "options" };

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

    [[noreturn]] void notAManifest (const juce::File& file, const juce::String& why)
    {
        throw RenderError (exitInput, file.getFullPathName() + " is not a suite's manifest: " + why);
    }
} // namespace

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
    juce::String csv = kColumns.joinIntoString (",") + "\n";
    for (const auto& f : manifest.files)
    {
        const juce::StringArray row { f.file, manifest.suite, f.property, valueText (f.value), f.unit,
                                      f.codec, f.digits, verdictText (f.verdict), f.heardIfAccepted, f.heardIfRejected,
                                      quotedCommandLine (f.options) };
        juce::StringArray fields;
        for (const auto& field : row)
            fields.add (csvField (field));
        csv << fields.joinIntoString (",") << "\n";
    }
    return csv;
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
        rows.add (juce::var (row));
    }
    auto* root = new juce::DynamicObject();
    root->setProperty ("suite", manifest.suite);
    root->setProperty ("files", rows);
    return juce::JSON::toString (juce::var (root)) + "\n";
}

Manifest readManifest (const juce::File& folder)
{
    const auto file = folder.getChildFile (kManifestJson);
    if (! file.existsAsFile())
        throw RenderError (exitInput, "no " + juce::String (kManifestJson) + " in " + folder.getFullPathName() + " (write a suite there with --suite NAME -o DIR)");

    juce::var root;
    if (juce::JSON::parse (file.loadFileAsString(), root).failed() || ! root.isObject())
        notAManifest (file, "it is not JSON");

    Manifest manifest;
    manifest.suite = root["suite"].toString();
    const auto* rows = root["files"].getArray();
    if (manifest.suite.isEmpty() || rows == nullptr)
        notAManifest (file, "it names no suite or no files");

    for (const auto& row : *rows)
    {
        SuiteFile f;
        f.file = row["file"].toString();
        f.property = row["property"].toString();
        f.value = (double) row["value"];
        f.unit = row["unit"].toString();
        f.codec = row["codec"].toString();
        f.digits = row["digits"].toString();
        f.heardIfAccepted = row["heard_if_accepted"].toString();
        f.heardIfRejected = row["heard_if_rejected"].toString();
        const auto verdict = verdictNamed (row["verdict"].toString().toStdString());
        if (f.file.isEmpty() || f.property.isEmpty() || ! verdict)
            notAManifest (file, "a row lacks its file, property or verdict");
        // The file names come from the manifest, which anyone can edit: they
        // must stay inside the suite's folder.
        if (! folder.getChildFile (f.file).isAChildOf (folder))
            notAManifest (file, "the file \"" + f.file + "\" lies outside its folder");
        f.verdict = *verdict;
        if (const auto* options = row["options"].getArray())
            for (const auto& o : *options)
                f.options.add (o.toString());
        manifest.files.push_back (std::move (f));
    }
    return manifest;
}
} // namespace velatone::render::suite
