#include "results_file.h"

#include "files/input_file.h"
#include "files/json_input.h"
#include "render_options.h"
#include "suite/row_reader.h"

#include <array>
#include <cmath>

namespace velatone::render::report
{
namespace
{
    using namespace suite;

    // The header's fields, in the order written; channel_time is the talk-off suite's alone.
    constexpr std::array<std::string_view, 12> kHeaderFields { "schema", "schema_version", "suite", "receiver", "receiver_description", "folder",
                                                               "files", "contradictions", "failures", "started", "seconds", "results" };

    // What each record holds after its manifest's row (without the command line).
    constexpr std::array<std::string_view, 5> kHearingFields { "keys_expected", "keys_heard", "result", "contradicts", "error" };
    constexpr std::array<std::string_view, 6> kTalkOffHearingFields { "keys_expected", "keys_heard", "result", "contradicts", "error", "hit_seconds" };
    constexpr const char* kHitSeconds = "hit_seconds";

    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }

    juce::var record (const FileRecord& r, const juce::String& suite, bool talkOff)
    {
        const auto& [f, o] = r;
        auto* row = new juce::DynamicObject();
        row->setProperty ("file", f.file);
        row->setProperty ("suite", suite);
        row->setProperty ("property", f.property);
        row->setProperty ("value", f.value);
        if (f.secondValue)
            row->setProperty (kSecondValueField, *f.secondValue);
        if (f.signalling)
            row->setProperty (kSignallingField, signallingName (*f.signalling));
        row->setProperty ("unit", f.unit);
        row->setProperty ("codec", f.codec);
        row->setProperty ("digits", f.digits);
        row->setProperty ("verdict", text (nameOf (f.verdict)));
        row->setProperty ("heard_if_accepted", f.heardIfAccepted);
        row->setProperty ("heard_if_rejected", f.heardIfRejected);
        const auto expected = expectedKeys (f);
        row->setProperty ("keys_expected", expected ? juce::var (*expected) : juce::var());
        row->setProperty ("keys_heard", o.hearing.digits);
        row->setProperty ("result", text (nameOf (o.result)));
        row->setProperty ("contradicts", o.contradicts);
        row->setProperty ("error", o.hearing.error);
        if (talkOff)
        {
            juce::Array<juce::var> seconds;
            for (auto s : o.hearing.seconds)
                seconds.add (s);
            row->setProperty (kHitSeconds, seconds);
        }
        return juce::var (row);
    }

    [[noreturn]] void notResults (const juce::File& file, const juce::String& why)
    {
        throw RenderError (exitInput, file.getFullPathName() + " is not a receiver's results: " + why);
    }

    /** The header's whole number `name`, at least 0. */
    int count (const juce::var& root, const char* name, const juce::File& file)
    {
        const auto& v = root[name];
        if (! (v.isInt() || v.isInt64() || v.isDouble()) || ! std::isfinite ((double) v) || (double) v < 0.0 || std::floor ((double) v) < (double) v
            || (double) v > (double) std::numeric_limits<int>::max())
            notResults (file, "the field \"" + juce::String (name) + "\" must be a whole number, not " + typeOf (v));
        return (int) v;
    }

    juce::String headerString (const juce::var& root, const char* name, const juce::File& file)
    {
        if (! root[name].isString())
            notResults (file, "the field \"" + juce::String (name) + "\" must be a string, not " + typeOf (root[name]));
        return root[name].toString();
    }
} // namespace

juce::String toResultsJson (const EvaluationRecords& records)
{
    const auto suite = findSuite (records.suite.toStdString());
    const auto talkOff = suite && suite->files == SuiteFiles::talkOff;
    auto* root = new juce::DynamicObject();
    root->setProperty ("schema", kResultsSchema);
    root->setProperty ("schema_version", kResultsSchemaVersion);
    root->setProperty ("suite", records.suite);
    root->setProperty ("receiver", records.receiver);
    root->setProperty ("receiver_description", records.receiverDescription);
    root->setProperty ("folder", records.folder);
    root->setProperty ("files", (int) records.files.size());
    root->setProperty ("contradictions", records.contradictions());
    root->setProperty ("failures", records.failures());
    root->setProperty ("started", records.started.toISO8601 (true));
    root->setProperty ("seconds", records.seconds);
    if (talkOff)
    {
        // As the manifest states it, so that the rates can be worked out again from here alone.
        Manifest hours { records.suite, {}, records.channelTime };
        root->setProperty (kChannelTimeField, juce::JSON::parse (toJson (hours))[kChannelTimeField]);
    }
    juce::Array<juce::var> rows;
    rows.ensureStorageAllocated ((int) records.files.size());
    for (const auto& r : records.files)
        rows.add (record (r, records.suite, talkOff));
    root->setProperty ("results", rows);
    return juce::JSON::toString (juce::var (root)) + "\n";
}

EvaluationRecords parseResults (std::string_view json, const juce::File& file)
{
    const auto root = parseJsonInput (json, "the results " + file.getFullPathName());
    const auto* object = root.getDynamicObject();
    if (object == nullptr)
        notResults (file, "it is " + typeOf (root) + ", not an object");

    // The schema first: a newer one may have other fields, and says so better than they would.
    if (root["schema"] != juce::var (kResultsSchema))
        notResults (file, "the field \"schema\" must be \"" + juce::String (kResultsSchema) + "\"");
    if (const auto version = count (root, "schema_version", file); version != kResultsSchemaVersion)
        notResults (file, "the field \"schema_version\" is " + juce::String (version) + ", and this renderer reads version "
                              + juce::String (kResultsSchemaVersion) + (version > kResultsSchemaVersion ? " (a newer renderer wrote it)" : ""));

    EvaluationRecords records;
    records.suite = headerString (root, "suite", file);
    const auto suite = findSuite (records.suite.toStdString());
    if (! suite)
        notResults (file, "the field \"suite\" names " + quoted (records.suite) + ", which this renderer does not know (" + suiteNames().joinIntoString (", ") + ")");
    const auto talkOff = suite->files == SuiteFiles::talkOff;
    for (const auto& property : object->getProperties())
    {
        const auto name = property.name.toString().toStdString();
        if (std::find (kHeaderFields.begin(), kHeaderFields.end(), name) == kHeaderFields.end() && ! (talkOff && name == kChannelTimeField))
            notResults (file, "it has the unknown field " + quoted (property.name.toString()));
    }
    for (auto name : kHeaderFields)
        if (! object->hasProperty (juce::Identifier (text (name))))
            notResults (file, "it lacks the field \"" + text (name) + "\"");
    if (talkOff && ! object->hasProperty (kChannelTimeField))
        notResults (file, "it lacks the field \"" + juce::String (kChannelTimeField) + "\", which the talk-off suite's results have");

    records.receiver = headerString (root, "receiver", file);
    records.receiverDescription = headerString (root, "receiver_description", file);
    records.folder = headerString (root, "folder", file);
    const auto started = headerString (root, "started", file);
    records.started = juce::Time::fromISO8601 (started);
    if (records.started.toMilliseconds() == 0)
        notResults (file, "the field \"started\" is " + quoted (started) + ", not a time as ISO 8601 writes it");
    const auto& seconds = root["seconds"];
    if (! (seconds.isInt() || seconds.isInt64() || seconds.isDouble()) || ! std::isfinite ((double) seconds) || (double) seconds < 0.0)
        notResults (file, "the field \"seconds\" must be a number of seconds, not " + typeOf (seconds));
    records.seconds = (double) seconds;
    if (! root["results"].isArray())
        notResults (file, "the field \"results\" must be an array of records, not " + typeOf (root["results"]));

    const std::span<const std::string_view> extra = talkOff ? std::span<const std::string_view> (kTalkOffHearingFields) : kHearingFields;
    RowReader rows (file.getFullPathName() + " is not a receiver's results: ", *suite, std::nullopt, { false, extra });
    const auto& results = *root["results"].getArray();
    records.files.reserve ((size_t) results.size());
    for (const auto& row : results)
    {
        FileRecord r;
        r.file = rows.read (row, (int) records.files.size() + 1);
        Hearing hearing;
        hearing.digits = rows.heard (row, "keys_heard");
        hearing.error = rows.string (row, "error");
        if (talkOff)
            hearing.seconds = rows.numbers (row, kHitSeconds);

        // What the record says of itself must be what its keys make of it.
        r.outcome = judge (r.file, hearing);
        const auto& expected = rows.field (row, "keys_expected");
        const auto wanted = expectedKeys (r.file);
        if (wanted ? expected != juce::var (*wanted) : ! expected.isVoid())
            rows.fail (rows.fieldAt ("keys_expected") + "must be " + (wanted ? "\"" + *wanted + "\"" : juce::String ("null")) + " for the verdict "
                       + text (nameOf (r.file.verdict)));
        if (const auto result = rows.oneOf (row, "result", { "accepted", "rejected", "other", "failed" }); result != text (nameOf (r.outcome.result)))
            rows.fail (rows.fieldAt ("result") + quoted (result) + " is not what the keys heard make it, \"" + text (nameOf (r.outcome.result)) + "\"");
        if (rows.boolean (row, "contradicts") != r.outcome.contradicts)
            rows.fail (rows.fieldAt ("contradicts") + "goes against the verdict and the result");
        records.files.push_back (std::move (r));
    }

    if (const auto files = count (root, "files", file); files != (int) records.files.size())
        notResults (file, "the field \"files\" is " + juce::String (files) + ", but \"results\" holds " + juce::String ((int) records.files.size()));
    if (const auto n = count (root, "contradictions", file); n != records.contradictions())
        notResults (file, "the field \"contradictions\" is " + juce::String (n) + ", but the records hold " + juce::String (records.contradictions()));
    if (const auto n = count (root, "failures", file); n != records.failures())
        notResults (file, "the field \"failures\" is " + juce::String (n) + ", but the records hold " + juce::String (records.failures()));

    if (talkOff)
    {
        const auto& times = root[kChannelTimeField];
        if (! times.isArray())
            notResults (file, "the field \"" + juce::String (kChannelTimeField) + "\" must be an array, not " + typeOf (times));
        for (const auto& item : *times.getArray())
            records.channelTime.push_back (rows.readTime (item, (int) records.channelTime.size() + 1));
    }
    return records;
}

EvaluationRecords readResults (const juce::File& file)
{
    if (! file.exists())
        throw RenderError (exitInput, "no such file: " + file.getFullPathName() + " (--evaluate DIR --receiver R --report OUT writes OUT/" + kResultsJson + ")");
    return parseResults (readInputFile (file, { "the results", kMaxResultsBytes, exitInput }, nullptr), file);
}
} // namespace velatone::render::report
