/*
 * Turns the suite's limits and the receivers' records into the tree of values that the page's
 * script draws. reportData is the way in: it labels the receivers, describes the suite once, and
 * for each receiver fills one of three lists, chosen by the kind of files the suite has. Sweeps
 * gather several files into a point, grids give each file a cell, and talk-off suites take totals
 * that were summed elsewhere.
 */
#include "report_data.h"

#include "suite/evaluate_talk.h"

#include <cmath>
#include <map>

namespace velatone::render::report
{
namespace
{
    using namespace suite;

    // A tooltip names this many files of a point that stands for more.
    constexpr int kFilesNamed = 3;

    // Passes the length along, because a string_view need not end in a null character.
    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }

    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        // The var takes shared ownership of the new object, so nothing here has to delete it.
        auto* o = new juce::DynamicObject();
        for (const auto& [name, value] : properties)
            o->setProperty (name, value);
        return juce::var (o);
    }

    // An empty var is written to JSON as null, which keeps "no such limit" apart from a limit of
    // 0.
    juce::var orNull (const std::optional<double>& v) { return v ? juce::var (*v) : juce::var(); }

    juce::String kindOf (SuiteFiles files)
    {
        switch (files)
        {
            case SuiteFiles::audio:
            case SuiteFiles::callerId: return "audio"; // a message's characters stand for its keys
            case SuiteFiles::captures: return "captures";
            case SuiteFiles::talkOff: return "talkoff";
            case SuiteFiles::talkDown: return "talkdown";
            // Leaves the switch for the return below it, which also gives the function a value on
            // every path.
            case SuiteFiles::window: break;
        }
        return "window";
    }

    /** A sweep's extent, and its limits as bands within it: the accept range,
        each reject range, and the open band between them. */
    juce::var propertyLimits (const SuiteLimits& suite, const PropertyLimits& p)
    {
        // There must be at least one value, for front() and back(). A sweep may run downwards, so
        // the two ends are put in order before anything is clamped to them.
        const auto values = sweepValues (p);
        const auto lo = std::min (values.front(), values.back()), hi = std::max (values.front(), values.back());
        juce::Array<juce::var> bands;
        const auto band = [&] (const char* kind, double from, double to)
        {
            // Limits can lie outside the sweep. Both ends are cut to its extent, and a band left
            // with no width is dropped.
            from = std::clamp (from, lo, hi);
            to = std::clamp (to, lo, hi);
            if (to > from)
                bands.add (object ({ { "kind", kind }, { "from", from }, { "to", to } }));
        };
        // A missing reject limit becomes the sweep's end, so the open band reaches that far. With
        // values from 0 to 10, rejection at or below 2, acceptance from 4 to 8 and no upper reject
        // limit, the bands are reject 0 to 2, open 2 to 4, accept 4 to 8 and open 8 to 10.
        const auto rejectBelow = p.rejectAtOrBelow.value_or (lo), rejectAbove = p.rejectAtOrAbove.value_or (hi);
        if (p.rejectAtOrBelow)
            band ("reject", lo, rejectBelow);
        band ("open", rejectBelow, p.acceptFrom);
        band ("accept", p.acceptFrom, p.acceptTo);
        band ("open", p.acceptTo, rejectAbove);
        if (p.rejectAtOrAbove)
            band ("reject", rejectAbove, hi);

        juce::Array<juce::var> shifts;
        for (const auto& s : suite.codecShifts)
            if (s.property == p.property)
                shifts.add (object ({ { "codec", text (telephony::codecName (s.codec)) }, { "down", s.down }, { "up", s.up } }));
        // The accept limits are cut to the sweep, as the bands are, while the reject limits go out
        // as the suite states them, or as null.
        return object ({ { "property", text (p.property) },
                         { "meaning", text (p.meaning) },
                         { "unit", text (p.unit) },
                         { "source", text (p.source) },
                         { "step", p.step },
                         { "accept_from", std::max (p.acceptFrom, lo) },
                         { "accept_to", std::min (p.acceptTo, hi) },
                         { "reject_at_or_below", orNull (p.rejectAtOrBelow) },
                         { "reject_at_or_above", orNull (p.rejectAtOrAbove) },
                         { "domain", juce::Array<juce::var> { lo, hi } },
                         { "bands", bands },
                         { "codec_shifts", shifts } });
    }

    juce::var suiteData (const SuiteLimits& suite)
    {
        juce::Array<juce::var> properties, grids, codecs, figures;
        for (const auto& p : suite.properties)
            properties.add (propertyLimits (suite, p));
        for (const auto& g : suite.grids)
            grids.add (object ({ { "name", g.name() }, { "across", text (g.across) }, { "down", text (g.down) }, { "meaning", text (g.meaning) } }));
        for (auto c : kSuiteCodecs)
            codecs.add (text (telephony::codecName (c)));
        // These figures do not depend on the suite and are included whatever its kind.
        for (const auto& f : q24TalkOffFigures())
            figures.add (object ({ { "text", text (f.text) }, { "per_hour", f.perHour }, { "keys", text (f.keys) } }));
        return object ({ { "name", text (suite.name) },
                         { "title", text (suite.title) },
                         { "kind", kindOf (suite.files) },
                         { "properties", properties },
                         { "grids", grids },
                         { "codecs", codecs },
                         { "figures", figures },
                         { "figure_level", kTalkOffFigureLevelDbm0 } });
    }

    /** The files of one property at one value through one codec. */
    struct Point
    {
        // Points into the records' own list, which must outlive the point and not be resized
        // meanwhile.
        std::vector<const FileRecord*> files;
        int carried = 0, heard = 0, added = 0;
        bool contradicts = false;
    };

    juce::String filesNamed (const std::vector<const FileRecord*>& files)
    {
        juce::StringArray names;
        for (size_t i = 0; i < files.size() && i < (size_t) kFilesNamed; ++i)
            names.add (files[i]->file.file);
        // Five files a to e give "a, b, c, and 2 more".
        if (files.size() > (size_t) kFilesNamed)
            names.add ("and " + juce::String ((int) files.size() - kFilesNamed) + " more");
        return names.joinIntoString (", ");
    }

    juce::String heardText (const FileRecord& r)
    {
        const auto& o = r.outcome;
        // A failure is told first, so that a receiver that broke down is not shown as one that
        // heard nothing.
        if (o.result == Result::failed)
            return "the receiver failed: " + o.hearing.error;
        return o.hearing.digits.isEmpty() ? juce::String ("nothing") : "\"" + o.hearing.digits + "\"";
    }

    juce::Array<juce::var> sweepPoints (const EvaluationRecords& records, const juce::String& receiver)
    {
        // Keyed in the order the records come, which is the manifest's.
        std::vector<std::tuple<juce::String, juce::String, double>> order;
        // The map finds a file's point and `order` remembers when each key first came, since the
        // map alone would sort them. Values are compared exactly: files share a point only if
        // their doubles are equal.
        std::map<std::tuple<juce::String, juce::String, double>, Point> points;
        for (const auto& r : records.files)
        {
            // The reference is where every sweep starts, not a sweep of its own.
            if (r.file.property == text (kReference))
                continue;
            const auto key = std::make_tuple (r.file.property, r.file.codec, r.file.value);
            auto [it, isNew] = points.try_emplace (key);
            if (isNew)
                order.push_back (key);
            auto& p = it->second;
            p.files.push_back (&r);
            // Sums keys and not files, so a file with more keys weighs more in the share. Two
            // files of 16 keys, one heard in full and one by half, give 24 of 32, a share of 0.75.
            p.carried += r.file.heardIfAccepted.length();
            p.heard += r.keysHeardOfCarried();
            // Keys heard beyond those the file carries are counted apart, so they cannot raise the
            // share.
            p.added += keysNotIn (r.outcome.hearing.digits, r.file.heardIfAccepted).length();
            // One contradicting file is enough to mark the whole point.
            p.contradicts = p.contradicts || r.outcome.contradicts;
        }
        juce::Array<juce::var> result;
        for (const auto& key : order)
        {
            // Each key in `order` was put there along with its point, so this lookup never creates
            // an empty one and front() is valid.
            const auto& p = points[key];
            const auto& first = *p.files.front();
            // Only a point of a single file can quote what was heard and give a result. With more,
            // the text becomes a count of keys and the result "-"; the verdict is the first file's
            // in both cases.
            const auto one = p.files.size() == 1;
            result.add (object ({ { "receiver", receiver },
                                  { "property", std::get<0> (key) },
                                  { "codec", std::get<1> (key) },
                                  { "value", std::get<2> (key) },
                                  { "share", p.carried > 0 ? (double) p.heard / p.carried : 0.0 },
                                  { "carried", p.carried },
                                  { "heard", p.heard },
                                  { "added", p.added },
                                  { "files", (int) p.files.size() },
                                  { "file", filesNamed (p.files) },
                                  { "heard_text", one ? heardText (first) : juce::String (p.heard) + " of " + juce::String (p.carried) + " keys" },
                                  { "verdict", text (nameOf (first.file.verdict)) },
                                  { "result", one ? text (nameOf (first.outcome.result)) : juce::String ("-") },
                                  { "contradicts", p.contradicts } }));
        }
        return result;
    }

    // Unlike a sweep, nothing is merged: each record becomes one cell, placed by its two values,
    // with 0 for a second value that is absent. A file that carries no keys gets a share of 0
    // instead of a division by zero.
    juce::Array<juce::var> gridCells (const EvaluationRecords& records, const juce::String& receiver)
    {
        juce::Array<juce::var> cells;
        for (const auto& r : records.files)
        {
            const auto carried = r.file.heardIfAccepted.length();
            cells.add (object ({ { "receiver", receiver },
                                 { "grid", r.file.property },
                                 { "codec", r.file.codec },
                                 { "x", r.file.value },
                                 { "y", r.file.secondValue.value_or (0.0) },
                                 { "share", carried > 0 ? (double) r.keysHeardOfCarried() / carried : 0.0 },
                                 { "file", r.file.file },
                                 { "heard_text", heardText (r) },
                                 { "verdict", text (nameOf (r.file.verdict)) },
                                 { "result", text (nameOf (r.outcome.result)) },
                                 { "contradicts", r.outcome.contradicts } }));
        }
        return cells;
    }

    // The rows are the conditions that talkOffTotals summed, not files. Each key heard counts as
    // one false digit, so "false" is the length of the string of heard keys.
    juce::Array<juce::var> talkOffRates (const EvaluationRecords& records, const juce::String& receiver)
    {
        juce::Array<juce::var> rates;
        for (const auto& c : talkOffTotals (records))
            rates.add (object ({ { "receiver", receiver },
                                 { "property", c.property },
                                 { "codec", c.codec },
                                 { "value", c.value },
                                 { "hours", c.hours() },
                                 { "files", c.files },
                                 { "false", c.heard.length() },
                                 { "per_hour", c.perHour() },
                                 { "bound", c.boundPerHour() } }));
        return rates;
    }
} // namespace

std::vector<juce::String> receiverLabels (const std::vector<EvaluationRecords>& receivers)
{
    std::vector<juce::String> labels;
    std::map<juce::String, int> uses;
    for (const auto& r : receivers)
    {
        auto label = r.receiver;
        if (label.startsWith ("cmd:"))
        {
            // "cmd:/opt/rx/decode --fast" becomes "decode": the first word of the command, without
            // its folders. A command with no words keeps its whole name.
            const auto words = splitCommandLine (label.fromFirstOccurrenceOf ("cmd:", false, false));
            label = words.isEmpty() ? label : words[0].fromLastOccurrenceOf ("/", false, false);
        }
        labels.push_back (label);
        ++uses[label];
    }
    // Needs the finished counts from the loop above, so that the first of two equal names is
    // numbered too: "decode (1)" and "decode (2)", while a name used once stays bare.
    std::map<juce::String, int> seen;
    for (auto& label : labels)
        if (uses[label] > 1)
            label << " (" << ++seen[label] << ")";
    return labels;
}

juce::var reportData (const SuiteLimits& suite, const std::vector<EvaluationRecords>& receivers)
{
    const auto labels = receiverLabels (receivers);
    juce::Array<juce::var> list;
    for (size_t i = 0; i < receivers.size(); ++i)
    {
        const auto& r = receivers[i];
        // Sweeps are every kind but the window and talk-off suites. The lists that do not apply
        // are still written, empty, so each receiver has the same fields.
        const auto sweeps = suite.files != SuiteFiles::window && suite.files != SuiteFiles::talkOff;
        list.add (object ({ { "label", labels[i] },
                            { "receiver", r.receiver },
                            { "description", r.receiverDescription },
                            { "points", sweeps ? sweepPoints (r, labels[i]) : juce::Array<juce::var>() },
                            { "cells", suite.files == SuiteFiles::window ? gridCells (r, labels[i]) : juce::Array<juce::var>() },
                            { "talk_off", suite.files == SuiteFiles::talkOff ? talkOffRates (r, labels[i]) : juce::Array<juce::var>() } }));
    }
    return object ({ { "suite", suiteData (suite) }, { "receivers", list } });
}
} // namespace velatone::render::report
