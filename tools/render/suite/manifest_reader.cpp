#include "manifest.h"

#include "files/confined_folder.h"
#include "files/input_file.h"
#include "files/json_input.h"
#include "files/shown_text.h"
#include "render_options.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace velatone::render::suite
{
namespace
{
    constexpr const char* kSuiteField = "suite";
    constexpr const char* kFilesField = "files";

    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }

    juce::String quoted (const juce::String& value) { return "\"" + shownText (value) + "\""; }

    juce::String typeOf (const juce::var& v)
    {
        if (v.isString())
            return "a string";
        if (v.isInt() || v.isInt64() || v.isDouble())
            return "a number";
        if (v.isBool())
            return "true or false";
        if (v.isArray())
            return "an array";
        if (v.isObject())
            return "an object";
        return "null";
    }

    [[noreturn]] void notAManifest (const juce::File& manifest, const juce::String& why)
    {
        throw RenderError (exitInput, manifest.getFullPathName() + " is not a suite's manifest: " + why);
    }

    /** Each row as the suite writes it, or the reason it is not, naming the row
        and the field. The names it takes come from the suite's own tables. */
    class RowReader
    {
    public:
        RowReader (const juce::File& manifestFile, const SuiteLimits& limits, const juce::File& folder)
            : manifest (manifestFile)
            , suite (limits)
            , files (folder)
        {
            for (auto codec : kSuiteCodecs)
                codecs.add (text (telephony::codecName (codec)));
            for (auto v : kVerdicts)
                if ((v == Verdict::none) == (suite.files == SuiteFiles::talkOff))
                    verdicts.add (text (nameOf (v)));
            // A grid's rows name the grid, never its axes alone.
            if (suite.grids.empty())
            {
                units.set (text (kReference), {});
                for (const auto& p : suite.properties)
                    units.set (text (p.property), text (p.unit));
            }
            for (const auto& g : suite.grids)
                units.set (g.name(), g.unit (suite));
        }

        SuiteFile read (const juce::var& row, int rowNumber)
        {
            where = "row " + juce::String (rowNumber);
            const auto* object = row.getDynamicObject();
            if (object == nullptr)
                fail (where + " is " + typeOf (row) + ", not an object");
            const auto grid = ! suite.grids.empty();
            for (const auto& property : object->getProperties())
                if (std::find (kManifestFields.begin(), kManifestFields.end(), property.name.toString().toStdString()) == kManifestFields.end()
                    && ! (grid && property.name == juce::Identifier (kSecondValueField)))
                    fail (where + " has the unknown field " + quoted (property.name.toString())
                          + (property.name == juce::Identifier (kSecondValueField) ? " (only the window suite's rows have it)" : ""));

            SuiteFile f;
            f.file = fileName (row);
            if (const auto suiteName = string (row, "suite"); suiteName != text (suite.name))
                fail (fieldAt ("suite") + quoted (suiteName) + " is not the manifest's suite, " + text (suite.name));
            f.property = oneOf (row, "property", units.getAllKeys());
            f.value = number (row, "value");
            f.unit = string (row, "unit");
            if (f.unit != units[f.property])
                fail (fieldAt ("unit") + quoted (f.unit) + " is not the unit of " + f.property + " (\"" + units[f.property] + "\")");
            f.codec = oneOf (row, "codec", codecs);
            f.digits = keys (row, "digits");
            f.verdict = *verdictNamed (oneOf (row, "verdict", verdicts).toStdString());
            // Only speech and music alone hold no key.
            if (f.digits.isEmpty() != (f.verdict == Verdict::none))
                fail (fieldAt ("digits") + (f.digits.isEmpty() ? "is empty" : "holds keys, which a file with the verdict \"no digits\" does not"));
            f.heardIfAccepted = keys (row, "heard_if_accepted");
            f.heardIfRejected = keys (row, "heard_if_rejected");
            f.options = strings (row, "options");
            if (grid)
                f.secondValue = number (row, kSecondValueField);
            return f;
        }

        ChannelTime readTime (const juce::var& item, int index)
        {
            where = juce::String (kChannelTimeField) + " item " + juce::String (index);
            const auto* object = item.getDynamicObject();
            if (object == nullptr)
                fail (where + " is " + typeOf (item) + ", not an object");
            for (const auto& property : object->getProperties())
                if (! juce::StringArray { "property", "value", "codec", "material", "files", "hours" }.contains (property.name.toString()))
                    fail (where + " has the unknown field " + quoted (property.name.toString()));
            ChannelTime t;
            t.property = oneOf (item, "property", units.getAllKeys());
            t.value = number (item, "value");
            t.codec = oneOf (item, "codec", codecs);
            t.material = string (item, "material");
            const auto count = number (item, "files");
            const auto hours = number (item, "hours");
            if (count < 0.0 || count > (double) std::numeric_limits<int>::max() || std::floor (count) < count)
                fail (fieldAt ("files") + "must be a whole number of files");
            if (hours < 0.0)
                fail (fieldAt ("hours") + "must not be negative");
            t.files = (int) count;
            t.seconds = hours * 3600.0;
            return t;
        }

    private:
        [[noreturn]] void fail (const juce::String& why) const { notAManifest (manifest, why); }

        juce::String fieldAt (const char* name) const { return where + ", field \"" + name + "\": "; }

        const juce::var& field (const juce::var& row, const char* name) const
        {
            if (! row.hasProperty (name))
                fail (where + " lacks the field \"" + name + "\"");
            return row[name];
        }

        juce::String string (const juce::var& row, const char* name) const
        {
            const auto& v = field (row, name);
            if (! v.isString())
                fail (fieldAt (name) + "must be a string, not " + typeOf (v));
            return v.toString();
        }

        juce::String oneOf (const juce::var& row, const char* name, const juce::StringArray& known) const
        {
            const auto value = string (row, name);
            if (! known.contains (value))
                fail (fieldAt (name) + quoted (value) + " is not one of " + known.joinIntoString (", "));
            return value;
        }

        juce::String keys (const juce::var& row, const char* name) const
        {
            const auto value = string (row, name);
            if (! value.containsOnly (text (kAllKeys)))
                fail (fieldAt (name) + quoted (value) + " holds something other than keys (0-9, A-D, * and #)");
            return value;
        }

        double number (const juce::var& row, const char* name) const
        {
            const auto& v = field (row, name);
            if (! (v.isInt() || v.isInt64() || v.isDouble()))
                fail (fieldAt (name) + "must be a number, not " + typeOf (v));
            const auto value = (double) v;
            if (! std::isfinite (value))
                fail (fieldAt (name) + "must be a finite number");
            return value;
        }

        juce::StringArray strings (const juce::var& row, const char* name) const
        {
            const auto& v = field (row, name);
            if (! v.isArray())
                fail (fieldAt (name) + "must be an array of strings, not " + typeOf (v));
            juce::StringArray result;
            for (const auto& item : *v.getArray())
            {
                if (! item.isString())
                    fail (fieldAt (name) + "item " + juce::String (result.size() + 1) + " is " + typeOf (item) + ", not a string");
                result.add (item.toString());
            }
            return result;
        }

        juce::String fileName (const juce::var& row)
        {
            const auto name = string (row, "file");
            // The report prints the name whole.
            for (auto c : name)
                if (needsEscape (c))
                    fail (fieldAt ("file") + quoted (name) + " holds a control character");
            // The names come from a file anyone can edit: each must stay in the suite's folder.
            if (const auto problem = files.problemWith (name))
                fail (fieldAt ("file") + quoted (name) + " " + *problem);
            const auto [earlier, isNew] = rowsByFile.emplace (name.toStdString(), where);
            if (! isNew)
                fail (fieldAt ("file") + quoted (name) + " is also the file of " + earlier->second);
            return name;
        }

        juce::File manifest;
        const SuiteLimits& suite;
        ConfinedFolder files;
        juce::StringArray codecs, verdicts;
        juce::StringPairArray units { false }; // by property, the reference's included
        std::unordered_map<std::string, juce::String> rowsByFile;
        juce::String where;
    };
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
    if (! root[kSuiteField].isString() || ! root[kFilesField].isArray())
        notAManifest (file, "it needs \"suite\", a string, and \"files\", an array of rows");

    Manifest manifest;
    manifest.suite = root[kSuiteField].toString();
    const auto suite = findSuite (manifest.suite.toStdString());
    if (! suite)
        notAManifest (file, "it names the suite " + quoted (manifest.suite) + ", which this renderer does not know (" + suiteNames().joinIntoString (", ") + ")");

    RowReader rows (file, *suite, folder);
    const auto& files = *root[kFilesField].getArray();
    manifest.files.reserve ((size_t) files.size());
    for (const auto& row : files)
    {
        if (cancel != nullptr && cancel->load())
            throw RenderError (exitInterrupted, "interrupted");
        manifest.files.push_back (rows.read (row, (int) manifest.files.size() + 1));
    }

    const auto talk = suite->files == SuiteFiles::talkOff;
    const auto& times = root[kChannelTimeField];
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
    if (! file.exists())
        throw RenderError (exitInput, "no " + juce::String (kManifestJson) + " in " + folder.getFullPathName() + " (write a suite there with --suite NAME -o DIR)");
    const auto json = readInputFile (file, { "the manifest", kMaxManifestBytes, exitInput }, cancel);
    return parseManifest (json, folder, cancel);
}
} // namespace velatone::render::suite
