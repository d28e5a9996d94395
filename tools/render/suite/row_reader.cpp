/*
 * Turns the JSON rows of a suite's manifest, and its channel time items, into checked structures,
 * refusing the input at the first thing that does not fit. The constructor gathers the names the
 * suite allows; read() and readTime() then set `where`, which the field helpers put into their
 * messages, so it must be set before a field is read. Every refusal goes through fail(), which
 * throws, and code after a check relies on that. File names are remembered from row to row, so one
 * reader should see all the rows of a manifest.
 */
#include "row_reader.h"

#include "files/shown_text.h"
#include "manifest.h"
#include "render_options.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velatone::render::suite
{
namespace
{
    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }
} // namespace

// The wording fits after "is" and "not" in the refusals. Whatever matches none of the tests, a
// missing value included, is called null.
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

juce::String quoted (const juce::String& value) { return "\"" + shownText (value) + "\""; }

RowReader::RowReader (juce::String refusalText, const SuiteLimits& limits, std::optional<juce::File> folder, Shape rowShape)
    : refusal (std::move (refusalText))
    , suite (limits)
    , shape (rowShape)
{
    // Without a folder, fileName() skips the check against it and still refuses control characters
    // and repeated names.
    if (folder)
        files.emplace (*folder);
    for (auto codec : kSuiteCodecs)
        codecs.add (text (telephony::codecName (codec)));
    // A talk-off suite allows only the verdict `none`, and any other suite allows all verdicts but
    // that one: the two comparisons must agree for a name to be added.
    for (auto v : kVerdicts)
        if ((v == Verdict::none) == (suite.files == SuiteFiles::talkOff))
            verdicts.add (text (nameOf (v)));
    // A grid's rows name the grid, never its axes alone.
    if (suite.grids.empty())
    {
        // The reference has no quantity, so its unit is the empty string, and read() then insists
        // on an empty unit field.
        units.set (text (kReference), {});
        for (const auto& p : suite.properties)
            units.set (text (p.property), text (p.unit));
    }
    for (const auto& g : suite.grids)
        units.set (g.name(), g.unit (suite));
    // Stays empty for a suite of DTMF alone. read() takes that emptiness to mean that rows have no
    // signalling field, so filling it would make the field compulsory.
    if (holdsOtherSignalling (suite))
        for (const auto& p : suite.properties)
            systems.addIfNotAlreadyThere (signallingName (p.system));
}

SuiteFile RowReader::read (const juce::var& row, int rowNumber)
{
    where = "row " + juce::String (rowNumber);
    const auto* object = row.getDynamicObject();
    // Everything below uses `object` freely, because fail() throws and does not come back with a
    // null pointer.
    if (object == nullptr)
        fail (where + " is " + typeOf (row) + ", not an object");
    const auto grid = ! suite.grids.empty();
    for (const auto& property : object->getProperties())
    {
        const auto name = property.name.toString().toStdString();
        // Fields are known by the shape of the row: "options" only when the shape has it, the
        // second value only for a grid, the system only when `systems` holds some. Unknown names
        // are refused, not skipped, so a misspelt optional field cannot pass unnoticed.
        const auto known = (std::find (kManifestFields.begin(), kManifestFields.end(), name) != kManifestFields.end() && (shape.options || name != "options"))
                           || std::find (shape.extra.begin(), shape.extra.end(), name) != shape.extra.end() || (grid && name == kSecondValueField)
                           || (! systems.isEmpty() && name == kSignallingField);
        if (! known)
            fail (where + " has the unknown field " + quoted (property.name.toString())
                  + (name == kSecondValueField ? " (only the window suite's rows have it)" : "")
                  + (name == kSignallingField ? " (only the rows of the r1 and r2 suites have it)" : ""));
    }

    SuiteFile f;
    f.file = fileName (row);
    if (const auto suiteName = string (row, "suite"); suiteName != text (suite.name))
        fail (fieldAt ("suite") + quoted (suiteName) + " is not the manifest's suite, " + text (suite.name));
    // Must be read before the unit, which is looked up by it; oneOf() makes sure the lookup finds
    // an entry.
    f.property = oneOf (row, "property", units.getAllKeys());
    f.value = number (row, "value");
    f.unit = string (row, "unit");
    if (f.unit != units[f.property])
        fail (fieldAt ("unit") + quoted (f.unit) + " is not the unit of " + f.property + " (\"" + units[f.property] + "\")");
    f.codec = oneOf (row, "codec", codecs);
    f.digits = keys (row, "digits");
    // Dereferenced without a test because oneOf() has let through only names taken from the
    // verdicts themselves.
    f.verdict = *verdictNamed (oneOf (row, "verdict", verdicts).toStdString());
    // Only speech and music alone hold no key.
    if (f.digits.isEmpty() != (f.verdict == Verdict::none))
        fail (fieldAt ("digits") + (f.digits.isEmpty() ? "is empty" : "holds keys, which a file with the verdict \"no digits\" does not"));
    // Either may be an empty string, for a receiver that should report nothing, but both fields
    // must be there.
    f.heardIfAccepted = heard (row, "heard_if_accepted");
    f.heardIfRejected = heard (row, "heard_if_rejected");
    if (shape.options)
        f.options = strings (row, "options");
    if (grid)
        f.secondValue = number (row, kSecondValueField);
    if (! systems.isEmpty())
        f.signalling = systemOf (row, f.property);
    return f;
}

ChannelTime RowReader::readTime (const juce::var& item, int index)
{
    where = juce::String (kChannelTimeField) + " item " + juce::String (index);
    const auto* object = item.getDynamicObject();
    if (object == nullptr)
        fail (where + " is " + typeOf (item) + ", not an object");
    // The allowed names are written out here, since an item has a fixed set of fields whatever the
    // suite.
    for (const auto& property : object->getProperties())
        if (! juce::StringArray { "property", "value", "codec", "material", "files", "hours" }.contains (property.name.toString()))
            fail (where + " has the unknown field " + quoted (property.name.toString()));
    ChannelTime t;
    t.property = oneOf (item, "property", units.getAllKeys());
    t.value = number (item, "value");
    t.codec = oneOf (item, "codec", codecs);
    t.material = string (item, "material");
    // Read as a double and checked before the cast to int, which is undefined for values out of
    // range. 2.5 is refused because its floor, 2, is less than it.
    const auto count = number (item, "files");
    const auto hours = number (item, "hours");
    if (count < 0.0 || count > (double) std::numeric_limits<int>::max() || std::floor (count) < count)
        fail (fieldAt ("files") + "must be a whole number of files");
    if (hours < 0.0)
        fail (fieldAt ("hours") + "must not be negative");
    t.files = (int) count;
    // Kept in seconds from here on: 1.5 hours become 5400.
    t.seconds = hours * 3600.0;
    return t;
}

signalling::System RowReader::systemOf (const juce::var& row, const juce::String& property) const
{
    const auto name = oneOf (row, kSignallingField, systems);
    // The property already implies a system, so a row that names a different one contradicts
    // itself and is refused.
    for (const auto& p : suite.properties)
        if (text (p.property) == property && signallingName (p.system) != name)
            fail (fieldAt (kSignallingField) + quoted (name) + " is not the system of " + property + " (\"" + signallingName (p.system) + "\")");
    // Searches by the same signallingName() that filled `systems`, so the text and the enum cannot
    // drift apart.
    for (size_t s = 0; s < signalling::kNumSystems; ++s)
        if (signallingName ((signalling::System) s) == name)
            return (signalling::System) s;
    fail (fieldAt (kSignallingField) + quoted (name) + " is no signalling system");
}

void RowReader::fail (const juce::String& why) const { throw RenderError (exitInput, refusal + why); }

juce::String RowReader::fieldAt (const char* name) const { return where + ", field \"" + name + "\": "; }

const juce::var& RowReader::field (const juce::var& row, const char* name) const
{
    // Asked first because JUCE hands back a void value for an absent property, which would
    // otherwise be reported as a wrong type and not as a missing field. The reference returned
    // points into `row` and lasts only as long as it does.
    if (! row.hasProperty (name))
        fail (where + " lacks the field \"" + name + "\"");
    return row[name];
}

juce::String RowReader::string (const juce::var& row, const char* name) const
{
    const auto& v = field (row, name);
    // Tested, not converted: toString() would quietly turn the number 12 into "12".
    if (! v.isString())
        fail (fieldAt (name) + "must be a string, not " + typeOf (v));
    return v.toString();
}

juce::String RowReader::oneOf (const juce::var& row, const char* name, const juce::StringArray& known) const
{
    const auto value = string (row, name);
    // The comparison is exact, upper and lower case included.
    if (! known.contains (value))
        fail (fieldAt (name) + quoted (value) + " is not one of " + known.joinIntoString (", "));
    return value;
}

juce::String RowReader::keys (const juce::var& row, const char* name) const
{
    const auto value = string (row, name);
    // An empty string passes, so a caller that needs at least one key must check for itself, as
    // read() does for "digits".
    if (! value.containsOnly (text (kAllKeys)))
        fail (fieldAt (name) + quoted (value) + " holds something other than keys (0-9, A-D, * and #)");
    return value;
}

juce::String RowReader::heard (const juce::var& row, const char* name) const
{
    if (suite.files != SuiteFiles::callerId)
        return keys (row, name);
    const auto value = string (row, name);
    // Space to tilde is printable ASCII, so a tab, a line break or an accented letter is refused.
    for (const auto c : value)
        if (c < ' ' || c > '~')
            fail (fieldAt (name) + quoted (value) + " holds something other than a message's printable text");
    return value;
}

double RowReader::number (const juce::var& row, const char* name) const
{
    const auto& v = field (row, name);
    // Without this test, JUCE's conversion would accept true as 1 and the string "5" as 5.
    if (! (v.isInt() || v.isInt64() || v.isDouble()))
        fail (fieldAt (name) + "must be a number, not " + typeOf (v));
    const auto value = (double) v;
    // NaN compares false with everything and would slip through range checks such as those in
    // readTime().
    if (! std::isfinite (value))
        fail (fieldAt (name) + "must be a finite number");
    return value;
}

bool RowReader::boolean (const juce::var& row, const char* name) const
{
    const auto& v = field (row, name);
    if (! v.isBool())
        fail (fieldAt (name) + "must be true or false, not " + typeOf (v));
    return (bool) v;
}

juce::StringArray RowReader::strings (const juce::var& row, const char* name) const
{
    const auto& v = field (row, name);
    if (! v.isArray())
        fail (fieldAt (name) + "must be an array of strings, not " + typeOf (v));
    juce::StringArray result;
    for (const auto& item : *v.getArray())
    {
        // Items are numbered from 1 in the message. Since every earlier item has been added, the
        // size of the result plus one is the number of this item.
        if (! item.isString())
            fail (fieldAt (name) + "item " + juce::String (result.size() + 1) + " is " + typeOf (item) + ", not a string");
        result.add (item.toString());
    }
    return result;
}

std::vector<double> RowReader::numbers (const juce::var& row, const char* name) const
{
    const auto& v = field (row, name);
    if (! v.isArray())
        fail (fieldAt (name) + "must be an array of numbers, not " + typeOf (v));
    std::vector<double> result;
    for (const auto& item : *v.getArray())
    {
        // One bad item refuses the whole array, so the result always has as many entries as the
        // input.
        if (! (item.isInt() || item.isInt64() || item.isDouble()) || ! std::isfinite ((double) item))
            fail (fieldAt (name) + "item " + juce::String ((int) result.size() + 1) + " is " + typeOf (item) + ", not a finite number");
        result.push_back ((double) item);
    }
    return result;
}

// Besides checking the name, it records it, so it must run once per row: a second call for the
// same row would report the row as its own duplicate.
juce::String RowReader::fileName (const juce::var& row)
{
    const auto name = string (row, "file");
    // The report prints the name whole.
    for (auto c : name)
        if (needsEscape (c))
            fail (fieldAt ("file") + quoted (name) + " holds a control character");
    // The names come from a file anyone can edit: each must stay in the suite's folder.
    if (files)
        if (const auto problem = files->problemWith (name))
            fail (fieldAt ("file") + quoted (name) + " " + *problem);
    // emplace() leaves an existing entry alone, so `earlier` still holds the first row's place. If
    // rows 2 and 5 share a file, the refusal speaks of row 5 and names row 2 as the earlier one.
    const auto [earlier, isNew] = rowsByFile.emplace (name.toStdString(), where);
    if (! isNew)
        fail (fieldAt ("file") + quoted (name) + " is also the file of " + earlier->second);
    return name;
}
} // namespace velatone::render::suite
