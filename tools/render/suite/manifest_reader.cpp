/*
 * Reads a suite's manifest back from its folder and refuses it at the first thing that does not
 * fit. readManifest fetches the text within a size limit and hands it to parseManifest, which
 * checks the top-level fields, then looks up the suite, since that decides how rows are read and
 * whether channel times belong. A RowReader then turns the rows and times into the Manifest, which
 * is returned only once everything has passed.
 */
#include "manifest.h"

#include "files/input_file.h"
#include "files/json_input.h"
#include "render_options.h"
#include "row_reader.h"

namespace velatone::render::suite
{
namespace
{
    constexpr const char* kSuiteField = "suite";
    constexpr const char* kFilesField = "files";

    // Never returns, so the code after a failed check can rely on what was checked, such as the
    // object pointer not being null.
    [[noreturn]] void notAManifest (const juce::File& manifest, const juce::String& why)
    {
        throw RenderError (exitInput, manifest.getFullPathName() + " is not a suite's manifest: " + why);
    }
} // namespace

Manifest parseManifest (std::string_view json, const juce::File& folder, const CancelFlag* cancel)
{
    const auto file = folder.getChildFile (kManifestJson);
    const auto root = parseJsonInput (json, "the manifest " + file.getFullPathName());
    const auto* object = root.getDynamicObject();
    if (object == nullptr)
        notAManifest (file, "it is " + typeOf (root) + ", not an object");
    for (const auto& property : object->getProperties())
        if (property.name != juce::Identifier (kSuiteField) && property.name != juce::Identifier (kFilesField)
            && property.name != juce::Identifier (kChannelTimeField))
            notAManifest (file, "it has the unknown field " + quoted (property.name.toString()) + " (only \"suite\", \"files\" and \""
                                    + kChannelTimeField + "\")");
    // A missing field reads as a void var, which is neither a string nor an array, so it fails
    // here just like one of the wrong type.
    if (! root[kSuiteField].isString() || ! root[kFilesField].isArray())
        notAManifest (file, "it needs \"suite\", a string, and \"files\", an array of rows");

    Manifest manifest;
    manifest.suite = root[kSuiteField].toString();
    const auto suite = findSuite (manifest.suite.toStdString());
    if (! suite)
        notAManifest (file, "it names the suite " + quoted (manifest.suite) + ", which this renderer does not know (" + suiteNames().joinIntoString (", ") + ")");

    RowReader rows (file.getFullPathName() + " is not a suite's manifest: ", *suite, folder, {});
    const auto& files = *root[kFilesField].getArray();
    manifest.files.reserve ((size_t) files.size());
    for (const auto& row : files)
    {
        // Looked at before each row, so a long manifest can be interrupted partway.
        if (cancel != nullptr && cancel->load())
            throw RenderError (exitInterrupted, "interrupted");
        // The count of rows read so far plus one numbers the rows from 1.
        manifest.files.push_back (rows.read (row, (int) manifest.files.size() + 1));
    }

    const auto talk = suite->files == SuiteFiles::talkOff;
    const auto& times = root[kChannelTimeField];
    // True when exactly one of the two holds: a talk-off suite without the field, or another suite
    // with it. The message is then chosen by which case it is.
    if (talk != ! times.isVoid())
        notAManifest (file, talk ? "the suite " + manifest.suite + " states its hours of channel time in \"" + kChannelTimeField + "\", an array"
                                 : "\"" + juce::String (kChannelTimeField) + "\" belongs to the talk-off suite, not " + manifest.suite);
    if (talk)
    {
        if (! times.isArray())
            notAManifest (file, "\"" + juce::String (kChannelTimeField) + "\" must be an array, not " + typeOf (times));
        for (const auto& item : *times.getArray())
            manifest.channelTime.push_back (rows.readTime (item, (int) manifest.channelTime.size() + 1));
    }
    return manifest;
}

Manifest readManifest (const juce::File& folder, const CancelFlag* cancel)
{
    const auto file = folder.getChildFile (kManifestJson);
    // Checked ahead of the read so that a folder without a manifest gets a message saying how to
    // write a suite there.
    if (! file.exists())
        throw RenderError (exitInput, "no " + juce::String (kManifestJson) + " in " + folder.getFullPathName() + " (write a suite there with --suite NAME -o DIR)");
    const auto json = readInputFile (file, { "the manifest", kMaxManifestBytes, exitInput }, cancel);
    return parseManifest (json, folder, cancel);
}
} // namespace velatone::render::suite
