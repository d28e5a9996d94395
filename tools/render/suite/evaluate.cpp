#include "evaluate.h"

#include "evaluate_talk.h"
#include "evaluate_window.h"
#include "progress.h"
#include "render_options.h"
#include "shared_work.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <sstream>
#include <thread>

namespace velatone::render::suite
{
namespace
{
    constexpr int kCellWidth = 10;

    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }

    juce::String cell (const Outcome& o)
    {
        juce::String t;
        switch (o.result)
        {
            case Result::accepted: t = "accept"; break;
            case Result::rejected: t = "reject"; break;
            case Result::other: t = "other"; break;
            case Result::failed: t = "failed"; break;
        }
        return (o.contradicts ? t + "!" : t).paddedRight (' ', kCellWidth);
    }

    juce::String withUnit (double value, const juce::String& unit)
    {
        return valueText (value) + (unit == "%" || unit.isEmpty() ? unit : " " + unit);
    }

    /** Where the receiver accepted and rejected on one side of the reference:
        `side` runs from the value nearest the reference outwards. */
    juce::String sideSummary (const std::vector<SweepPoint>& side, const PropertyLimits& limits, bool below)
    {
        const auto unit = text (limits.unit);
        std::optional<double> acceptedTo, rejectedFrom;
        for (const auto& p : side)
        {
            if (p.result != Result::accepted)
                break;
            acceptedTo = p.value;
        }
        for (auto it = side.rbegin(); it != side.rend(); ++it)
        {
            if (it->result != Result::rejected)
                break;
            rejectedFrom = it->value;
        }

        const auto acceptLimit = below ? limits.acceptFrom : limits.acceptTo;
        const auto rejectLimit = below ? limits.rejectAtOrBelow : limits.rejectAtOrAbove;
        juce::String s = acceptedTo ? "accepted to " + withUnit (*acceptedTo, unit) : juce::String ("accepted nothing");
        if (std::abs (acceptLimit) < kUnbounded)
            s << " (must: " << withUnit (acceptLimit, unit) << ")";
        s << ", " << (rejectedFrom ? "rejected from " + withUnit (*rejectedFrom, unit) : juce::String ("rejected nothing"));
        if (rejectLimit)
            s << " (must: " << withUnit (*rejectLimit, unit) << ")";
        return s;
    }

    /** One sweep's files through each codec, in the sweep's order, the codecs in the manifest's order. */
    using Sweeps = std::vector<std::pair<juce::String, std::vector<size_t>>>;

    void printProperty (const PropertyLimits& limits, const Sweeps& byCodec, const std::vector<FileRecord>& records, bool againstLimits, std::ostream& out)
    {
        const auto& first = byCodec.front().second;
        out << "\n"
            << text (limits.property) << ": " << text (limits.meaning) << " (" << text (limits.unit) << ")\n";
        out << "  " << juce::String ("value").paddedLeft (' ', 8) << "  " << juce::String ("verdict").paddedRight (' ', kCellWidth);
        for (const auto& [codec, sweep] : byCodec)
            out << codec.paddedRight (' ', kCellWidth);
        out << "\n";
        for (size_t r = 0; r < first.size(); ++r)
        {
            const auto& f = records[first[r]].file;
            out << "  " << valueText (f.value).paddedLeft (' ', 8) << "  " << text (nameOf (f.verdict)).paddedRight (' ', kCellWidth);
            for (const auto& [codec, sweep] : byCodec)
                out << (r < sweep.size() ? cell (records[sweep[r]].outcome) : juce::String().paddedRight (' ', kCellWidth));
            out << "\n";
        }

        // A captures suite has no limits to reach: each file's verdict is its own.
        if (! againstLimits)
            return;
        for (const auto& [codec, sweep] : byCodec)
        {
            std::vector<SweepPoint> points;
            for (auto i : sweep)
                points.push_back ({ records[i].file.value, records[i].outcome.result });
            out << "  " << codec.paddedRight (' ', 5) << " " << describeSweep (std::move (points), limits).joinIntoString ("\n        ") << "\n";
        }
    }

    bool interrupted (const CancelFlag* cancel) { return cancel != nullptr && cancel->load(); }

    void printContradictions (const EvaluationRecords& records, std::ostream& out)
    {
        // Gathered as bytes: a JUCE string grows by copying itself whole, which
        // made a manifest of many rows take the square of their number.
        std::ostringstream details;
        for (const auto& [f, o] : records.files)
        {
            if (o.result == Result::failed)
            {
                details << "  " << f.file << ": the receiver failed: " << o.hearing.error << "\n";
                continue;
            }
            // The talk-off report lists each false digit with its time already.
            if (! o.contradicts || f.verdict == Verdict::none)
                continue;
            const auto expected = expectedKeys (f).value_or (juce::String());
            details << "  " << f.file << ": verdict " << text (nameOf (f.verdict)) << ", heard \"" << o.hearing.digits << "\" for \"" << expected << "\"";
            if (const auto missing = keysNotIn (expected, o.hearing.digits); missing.isNotEmpty())
                details << "; missing " << missing;
            if (const auto extra = keysNotIn (o.hearing.digits, expected); extra.isNotEmpty())
                details << "; extra " << extra;
            details << "\n";
        }

        const auto failures = records.failures();
        out << "\n"
            << records.contradictions() << " of " << records.files.size() << " files contradict their verdict";
        if (failures > 0)
            out << ", and the receiver failed on " << failures;
        out << (details.tellp() == 0 ? ".\n" : ":\n") << details.str();
    }
} // namespace

std::string_view nameOf (Result result) noexcept
{
    switch (result)
    {
        case Result::accepted: return "accepted";
        case Result::rejected: return "rejected";
        case Result::other: return "other";
        case Result::failed: break;
    }
    return "failed";
}

juce::String keysNotIn (const juce::String& keys, const juce::String& others)
{
    std::map<juce::juce_wchar, int> available;
    for (auto c : others)
        ++available[c];
    juce::String result;
    for (auto c : keys)
        if (available[c]-- <= 0)
            result << c;
    return result;
}

std::optional<juce::String> expectedKeys (const SuiteFile& file)
{
    switch (file.verdict)
    {
        case Verdict::accept: return file.heardIfAccepted;
        case Verdict::reject: return file.heardIfRejected;
        case Verdict::none: return juce::String();
        case Verdict::either: break;
    }
    return std::nullopt;
}

Outcome judge (const SuiteFile& file, Hearing hearing)
{
    Outcome o;
    if (hearing.error.isNotEmpty())
        o.result = Result::failed;
    else if (hearing.digits == file.heardIfAccepted)
        o.result = Result::accepted;
    else if (hearing.digits == file.heardIfRejected)
        o.result = Result::rejected;
    else
        o.result = Result::other;

    // Speech alone holds no key, so hearing nothing is its accept.
    o.contradicts = ((file.verdict == Verdict::accept || file.verdict == Verdict::none) && o.result != Result::accepted)
                    || (file.verdict == Verdict::reject && o.result != Result::rejected);
    o.hearing = std::move (hearing);
    return o;
}

int FileRecord::keysHeardOfCarried() const
{
    return file.heardIfAccepted.length() - keysNotIn (file.heardIfAccepted, outcome.hearing.digits).length();
}

int EvaluationRecords::contradictions() const
{
    return (int) std::count_if (files.begin(), files.end(), [] (const FileRecord& r)
                                { return r.outcome.contradicts && r.outcome.result != Result::failed; });
}

int EvaluationRecords::failures() const
{
    return (int) std::count_if (files.begin(), files.end(), [] (const FileRecord& r)
                                { return r.outcome.result == Result::failed; });
}

juce::StringArray describeSweep (std::vector<SweepPoint> points, const PropertyLimits& limits)
{
    // Split the sweep at the reference into the values below it and above it,
    // each running outwards.
    std::vector<SweepPoint> below, above;
    for (const auto& p : points)
        (p.value < limits.reference ? below : above).push_back (p);
    const auto outwards = [&] (std::vector<SweepPoint>& side)
    {
        std::sort (side.begin(), side.end(), [&] (const SweepPoint& a, const SweepPoint& b)
                   { return std::abs (a.value - limits.reference) < std::abs (b.value - limits.reference); });
    };
    outwards (below);
    outwards (above);

    juce::StringArray sides;
    const auto from = [&] (const std::vector<SweepPoint>& side)
    { return valueText (std::abs (limits.reference) < kUnbounded ? limits.reference : side.front().value); };
    if (! below.empty())
        sides.add ("below " + from (below) + ": " + sideSummary (below, limits, true));
    if (! above.empty())
        sides.add ("above " + from (above) + ": " + sideSummary (above, limits, false));
    return sides;
}

EvaluationRecords hearSuite (const Evaluation& evaluation)
{
    const auto& folder = evaluation.folder;
    auto manifest = readManifest (folder, evaluation.program.cancel);
    // readManifest knows the suite, or it would have refused the manifest.
    const auto limits = findSuite (manifest.suite.toStdString());
    const auto receiver = makeReceiver (evaluation.receiver, *limits, evaluation.program);

    EvaluationRecords records;
    records.suite = manifest.suite;
    records.receiver = evaluation.receiver;
    records.receiverDescription = receiver->description();
    records.folder = folder.getFullPathName();
    records.channelTime = std::move (manifest.channelTime);
    records.files.resize (manifest.files.size());

    const auto* cancel = evaluation.program.cancel;
    records.started = juce::Time::getCurrentTime();
    const auto start = std::chrono::steady_clock::now();
    shareOut (manifest.files.size(), std::max (1, evaluation.jobs), [&] (size_t i)
              {
                  if (interrupted (cancel))
                      return false;
                  auto& f = manifest.files[i];
                  records.files[i].outcome = judge (f, receiver->hear (folder.getChildFile (f.file), f.signalling.value_or (signalling::System::dtmf)));
                  records.files[i].file = std::move (f);
                  return true; });
    if (interrupted (cancel))
        throw RenderError (exitInterrupted, "interrupted");
    records.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return records;
}

int printEvaluation (const EvaluationRecords& records, std::ostream& out, std::ostream& err)
{
    // The records name a suite the renderer knows: the manifest's or results.json's reader saw to it.
    const auto limits = findSuite (records.suite.toStdString());
    const auto& files = records.files;
    out << "suite " << records.suite << ": " << files.size() << " files in " << records.folder << "\n";
    out << "receiver: " << records.receiverDescription << "\n";
    const auto againstLimits = limits->files == SuiteFiles::audio || limits->files == SuiteFiles::callerId;
    if (limits->files == SuiteFiles::talkOff)
        reportTalkOff (records, out);
    else if (limits->files == SuiteFiles::talkDown)
        reportTalkDown (records, *limits, out);
    else if (limits->files == SuiteFiles::window)
        reportWindow (records, *limits, out);
    else if (limits->files == SuiteFiles::callerId)
        out << "Each cell is what the receiver heard: accept (the one message, every field as sent), reject (no message),\n"
               "other (another message, or more than one), failed; a ! marks a result against the verdict.\n";
    else if (againstLimits)
        out << "Each cell is what the receiver heard: accept (every key as dialled), reject (none, or each pair of\n"
               "presses as one key), other (some other keys), failed; a ! marks a result against the verdict.\n";
    else
        out << "Each cell is what the receiver heard: accept (one key for each event of which a packet arrived, as\n"
               "RFC 4733 asks), other (some other keys), failed; a ! marks a result against the verdict.\n";

    const auto sweeps = limits->files == SuiteFiles::audio || limits->files == SuiteFiles::captures || limits->files == SuiteFiles::callerId;
    for (const auto& p : limits->properties)
    {
        if (! sweeps)
            break;
        Sweeps byCodec;
        for (size_t i = 0; i < files.size(); ++i)
        {
            const auto& f = files[i].file;
            if (f.property != text (p.property))
                continue;
            auto sweep = std::find_if (byCodec.begin(), byCodec.end(), [&] (const auto& s)
                                       { return s.first == f.codec; });
            if (sweep == byCodec.end())
                sweep = byCodec.insert (byCodec.end(), { f.codec, {} });
            sweep->second.push_back (i);
        }
        if (! byCodec.empty())
            printProperty (p, byCodec, files, againstLimits, out);
    }

    printContradictions (records, out);
    if (const auto contradictions = records.contradictions(); contradictions > 0)
    {
        err << "velatone-render: the receiver contradicts " << contradictions << " verdicts\n";
        return exitVerifyMismatch;
    }
    if (const auto failures = records.failures(); failures > 0)
    {
        err << "velatone-render: the receiver failed on " << failures << " files\n";
        return exitFailure;
    }
    return exitOk;
}
} // namespace velatone::render::suite
