#include "evaluate.h"

#include "evaluate_talk.h"
#include "progress.h"
#include "render_options.h"
#include "shared_work.h"

#include <atomic>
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

    juce::String withUnit (double value, const juce::String& unit) { return valueText (value) + (unit == "%" ? unit : " " + unit); }

    /** One sweep's files through each codec, in the sweep's order, the codecs in the manifest's order. */
    using Sweeps = std::vector<std::pair<juce::String, std::vector<size_t>>>;

    /** Where the receiver accepted and rejected on one side of the reference:
        `order` runs from the value nearest the reference outwards. */
    juce::String sideSummary (const std::vector<size_t>& order, const std::vector<SuiteFile>& files, const std::vector<Outcome>& outcomes,
                              const PropertyLimits& limits, bool below)
    {
        const auto unit = files[order.front()].unit;
        std::optional<double> acceptedTo, rejectedFrom;
        for (auto i : order)
        {
            if (outcomes[i].result != Result::accepted)
                break;
            acceptedTo = files[i].value;
        }
        for (auto it = order.rbegin(); it != order.rend(); ++it)
        {
            if (outcomes[*it].result != Result::rejected)
                break;
            rejectedFrom = files[*it].value;
        }

        const auto acceptLimit = below ? limits.acceptFrom : limits.acceptTo;
        const auto rejectLimit = below ? limits.rejectAtOrBelow : limits.rejectAtOrAbove;
        juce::String s = acceptedTo ? "accepted to " + withUnit (*acceptedTo, unit) : juce::String ("accepted nothing");
        if (std::abs (acceptLimit) < 999.0)
            s << " (must: " << withUnit (acceptLimit, unit) << ")";
        s << ", " << (rejectedFrom ? "rejected from " + withUnit (*rejectedFrom, unit) : juce::String ("rejected nothing"));
        if (rejectLimit)
            s << " (must: " << withUnit (*rejectLimit, unit) << ")";
        return s;
    }

    void printProperty (const PropertyLimits& limits, const Sweeps& byCodec, const std::vector<SuiteFile>& files, const std::vector<Outcome>& outcomes,
                        bool againstLimits, std::ostream& out)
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
            const auto& f = files[first[r]];
            out << "  " << valueText (f.value).paddedLeft (' ', 8) << "  " << text (nameOf (f.verdict)).paddedRight (' ', kCellWidth);
            for (const auto& [codec, sweep] : byCodec)
                out << (r < sweep.size() ? cell (outcomes[sweep[r]]) : juce::String().paddedRight (' ', kCellWidth));
            out << "\n";
        }

        // A captures suite has no limits to reach: each file's verdict is its own.
        if (! againstLimits)
            return;
        for (const auto& [codec, sweep] : byCodec)
        {
            // Split the sweep at the reference into the values below it and above it.
            std::vector<size_t> below, above;
            for (auto i : sweep)
                (files[i].value < limits.reference ? below : above).push_back (i);
            auto outwards = [&] (std::vector<size_t>& side)
            {
                std::sort (side.begin(), side.end(), [&] (size_t a, size_t b)
                           { return std::abs (files[a].value - limits.reference) < std::abs (files[b].value - limits.reference); });
            };
            outwards (below);
            outwards (above);

            out << "  " << codec.paddedRight (' ', 5) << " ";
            if (! below.empty())
                out << "below " << valueText (std::abs (limits.reference) < 999.0 ? limits.reference : files[below.front()].value) << ": "
                    << sideSummary (below, files, outcomes, limits, true);
            if (! below.empty() && ! above.empty())
                out << "\n        ";
            if (! above.empty())
                out << "above " << valueText (std::abs (limits.reference) < 999.0 ? limits.reference : files[above.front()].value) << ": "
                    << sideSummary (above, files, outcomes, limits, false);
            out << "\n";
        }
    }

    bool interrupted (const CancelFlag* cancel) { return cancel != nullptr && cancel->load(); }

    std::vector<Outcome> hearAll (const std::vector<SuiteFile>& files, const juce::File& folder, const SuiteReceiver& receiver, int jobs,
                                  const CancelFlag* cancel)
    {
        std::vector<Outcome> outcomes (files.size());
        shareOut (files.size(), jobs, [&] (size_t i)
                  {
                      if (interrupted (cancel))
                          return false;
                      outcomes[i] = judge (files[i], receiver.hear (folder.getChildFile (files[i].file)));
                      return true; });
        if (interrupted (cancel))
            throw RenderError (exitInterrupted, "interrupted");
        return outcomes;
    }
} // namespace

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

int evaluateSuite (const Evaluation& evaluation, std::ostream& out, std::ostream& err)
{
    const auto& folder = evaluation.folder;
    const auto manifest = readManifest (folder, evaluation.program.cancel);
    // readManifest knows the suite, or it would have refused the manifest.
    const auto limits = findSuite (manifest.suite.toStdString());
    const auto receiver = makeReceiver (evaluation.receiver, *limits, evaluation.program);

    const auto& files = manifest.files;
    const auto outcomes = hearAll (files, folder, *receiver, std::max (1, evaluation.jobs), evaluation.program.cancel);

    out << "suite " << manifest.suite << ": " << files.size() << " files in " << folder.getFullPathName() << "\n";
    out << "receiver: " << receiver->description() << "\n";
    const auto againstLimits = limits->files == SuiteFiles::audio;
    if (limits->files == SuiteFiles::talkOff)
        reportTalkOff (manifest, outcomes, out);
    else if (limits->files == SuiteFiles::talkDown)
        reportTalkDown (manifest, *limits, outcomes, out);
    else if (againstLimits)
        out << "Each cell is what the receiver heard: accept (every key as dialled), reject (none, or each pair of\n"
               "presses as one key), other (some other keys), failed; a ! marks a result against the verdict.\n";
    else
        out << "Each cell is what the receiver heard: accept (one key for each event of which a packet arrived, as\n"
               "RFC 4733 asks), other (some other keys), failed; a ! marks a result against the verdict.\n";

    const auto talk = limits->files == SuiteFiles::talkOff || limits->files == SuiteFiles::talkDown;
    for (const auto& p : limits->properties)
    {
        if (talk)
            break;
        Sweeps byCodec;
        for (size_t i = 0; i < files.size(); ++i)
        {
            if (files[i].property != text (p.property))
                continue;
            auto sweep = std::find_if (byCodec.begin(), byCodec.end(), [&] (const auto& s)
                                       { return s.first == files[i].codec; });
            if (sweep == byCodec.end())
                sweep = byCodec.insert (byCodec.end(), { files[i].codec, {} });
            sweep->second.push_back (i);
        }
        if (! byCodec.empty())
            printProperty (p, byCodec, files, outcomes, againstLimits, out);
    }

    int contradictions = 0, failures = 0;
    // Gathered as bytes: a JUCE string grows by copying itself whole, which
    // made a manifest of many rows take the square of their number.
    std::ostringstream details;
    for (size_t i = 0; i < files.size(); ++i)
    {
        const auto& f = files[i];
        const auto& o = outcomes[i];
        if (o.result == Result::failed)
        {
            ++failures;
            details << "  " << f.file << ": the receiver failed: " << o.hearing.error << "\n";
            continue;
        }
        if (! o.contradicts)
            continue;
        ++contradictions;
        // The talk-off report lists each false digit with its time already.
        if (f.verdict == Verdict::none)
            continue;
        const auto& expected = f.verdict == Verdict::accept ? f.heardIfAccepted : f.heardIfRejected;
        details << "  " << f.file << ": verdict " << text (nameOf (f.verdict)) << ", heard \"" << o.hearing.digits << "\" for \"" << expected << "\"";
        if (const auto missing = keysNotIn (expected, o.hearing.digits); missing.isNotEmpty())
            details << "; missing " << missing;
        if (const auto extra = keysNotIn (o.hearing.digits, expected); extra.isNotEmpty())
            details << "; extra " << extra;
        details << "\n";
    }

    out << "\n"
        << contradictions << " of " << files.size() << " files contradict their verdict";
    if (failures > 0)
        out << ", and the receiver failed on " << failures;
    out << (details.tellp() == 0 ? ".\n" : ":\n") << details.str();

    if (contradictions > 0)
    {
        err << "velatone-render: the receiver contradicts " << contradictions << " verdicts\n";
        return exitVerifyMismatch;
    }
    if (failures > 0)
    {
        err << "velatone-render: the receiver failed on " << failures << " files\n";
        return exitFailure;
    }
    return exitOk;
}
} // namespace velatone::render::suite
