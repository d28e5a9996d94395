#include "evaluate_talk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>

namespace velatone::render::suite
{
namespace
{
    // Q.24 quotes call-based figures for one network; a call's share of speech
    // turns them into hours. Q.24 does not give it: three minutes is this
    // renderer's assumption, and the report says so.
    constexpr double kSpeechMinutesPerCall = 3.0;
    constexpr double kCallsPerHour = 60.0 / kSpeechMinutesPerCall;

    constexpr std::array<TalkOffFigure, 4> kQ24Figures { {
        { "Q.24: at most 6 false digits in 46 hours of speech at a mean of -15 dBm", 6.0 / 46.0, "0123456789*#ABCD" },
        { "Q.24: at most 1 false digit per 3000 calls, keys 0-9", kCallsPerHour / 3000.0, "0123456789" },
        { "Q.24: at most 1 false digit per 2000 calls, keys 0-9, * and #", kCallsPerHour / 2000.0, "0123456789*#" },
        { "Q.24: at most 1 false digit per 1500 calls, all sixteen keys", kCallsPerHour / 1500.0, "0123456789*#ABCD" },
    } };

    // A receiver that hears this many false digits has said enough.
    constexpr int kMaxListedHits = 1000;

    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }

    juce::String rate (double perHour)
    {
        if (perHour <= 0.0)
            return "0";
        return juce::String (perHour, perHour < 0.1 ? 4 : (perHour < 10.0 ? 2 : 1));
    }

    using Condition = TalkOffCondition;

    bool same (const Condition& c, const juce::String& property, double value, const juce::String& codec, const juce::String& material)
    {
        return c.property == property && c.codec == codec && c.material == material && std::abs (c.value - value) < 1.0e-9;
    }

    Condition& conditionFor (std::vector<Condition>& list, const juce::String& property, double value, const juce::String& codec, const juce::String& material)
    {
        auto c = std::find_if (list.begin(), list.end(), [&] (const Condition& x)
                               { return same (x, property, value, codec, material); });
        if (c == list.end())
            c = list.insert (list.end(), { property, codec, material, value, 0.0, 0, {} });
        return *c;
    }

    void printRow (const Condition& c, std::ostream& out)
    {
        const auto hours = c.hours();
        out << "  " << c.property.paddedRight (' ', 13) << valueText (c.value).paddedLeft (' ', 5) << "  " << c.codec.paddedRight (' ', 6)
            << (c.material.isEmpty() ? juce::String ("all") : c.material).paddedRight (' ', 20) << juce::String (hours, 3).paddedLeft (' ', 8)
            << juce::String (c.heard.length()).paddedLeft (' ', 7) << (hours > 0.0 ? rate (c.perHour()) : juce::String ("-")).paddedLeft (' ', 10)
            << (hours > 0.0 ? rate (c.boundPerHour()) : juce::String ("-")).paddedLeft (' ', 10) << "\n";
    }

    /** The conditions by material and with every material together, their hours from the manifest, their hits from the receiver. */
    void gather (const EvaluationRecords& records, std::vector<Condition>* byMaterial, std::vector<Condition>& totals)
    {
        for (const auto& t : records.channelTime)
        {
            if (byMaterial != nullptr)
            {
                auto& c = conditionFor (*byMaterial, t.property, t.value, t.codec, t.material);
                c.seconds += t.seconds;
                c.files += t.files;
            }
            auto& total = conditionFor (totals, t.property, t.value, t.codec, {});
            total.seconds += t.seconds;
            total.files += t.files;
        }
        for (const auto& [f, o] : records.files)
        {
            if (o.hearing.digits.isEmpty())
                continue;
            if (byMaterial != nullptr)
                conditionFor (*byMaterial, f.property, f.value, f.codec, materialOf (f)).heard << o.hearing.digits;
            conditionFor (totals, f.property, f.value, f.codec, {}).heard << o.hearing.digits;
        }
    }
} // namespace

std::span<const TalkOffFigure> q24TalkOffFigures() noexcept { return kQ24Figures; }

double TalkOffCondition::perHour() const { return hours() > 0.0 ? heard.length() / hours() : 0.0; }

double TalkOffCondition::boundPerHour() const { return hours() > 0.0 ? poissonUpperBound (heard.length()) / hours() : 0.0; }

int TalkOffCondition::countOf (std::string_view keys) const
{
    int n = 0;
    for (auto c : heard)
        n += keys.find ((char) c) != std::string_view::npos ? 1 : 0;
    return n;
}

std::vector<TalkOffCondition> talkOffTotals (const EvaluationRecords& records)
{
    std::vector<Condition> totals;
    gather (records, nullptr, totals);
    return totals;
}

namespace
{
    /** P(X <= count) for a Poisson mean; it falls as the mean grows. */
    double cumulative (int count, double mean)
    {
        double term = std::exp (-mean), sum = term;
        for (int k = 1; k <= count; ++k)
        {
            term *= mean / k;
            sum += term;
        }
        return sum;
    }

    /** The mean at which P(X <= count) is `probability`. */
    double meanWhereCumulativeIs (int count, double probability)
    {
        double low = 0.0, high = count + 10.0 * std::sqrt (count + 1.0) + 10.0;
        for (int i = 0; i < 200 && high - low > 1.0e-12 * high; ++i)
        {
            const auto middle = 0.5 * (low + high);
            (cumulative (count, middle) > probability ? low : high) = middle;
        }
        return 0.5 * (low + high);
    }
} // namespace

double poissonUpperBound (int count, double confidence) { return meanWhereCumulativeIs (count, 1.0 - confidence); }

double poissonLowerBound (int count, double confidence) { return count <= 0 ? 0.0 : meanWhereCumulativeIs (count - 1, confidence); }

void reportTalkOff (const EvaluationRecords& records, std::ostream& out)
{
    std::vector<Condition> byMaterial, totals;
    gather (records, &byMaterial, totals);
    std::ostringstream hits;
    int listed = 0, allHits = 0;
    for (const auto& [f, o] : records.files)
    {
        const auto& heard = o.hearing.digits;
        for (int k = 0; k < heard.length(); ++k, ++allHits)
        {
            if (++listed > kMaxListedHits)
                continue;
            const auto& seconds = o.hearing.seconds;
            hits << "  " << f.file << ": " << juce::String::charToString (heard[k]);
            if ((size_t) k < seconds.size())
                hits << " at " << juce::String (seconds[(size_t) k], 3) << " s";
            hits << "\n";
        }
    }

    // Which recordings are behind the hours: the same at every level and codec.
    std::map<juce::String, double> recordingSeconds;
    std::map<juce::String, int> conditions;
    for (const auto& t : totals)
    {
        ++conditions[t.property];
        recordingSeconds[t.property] = std::max (recordingSeconds[t.property], t.seconds);
    }
    out << "\nTalk-off: each file holds speech or music alone; each key heard in one is a false digit.\n"
           "The bound is the exact one-sided 95 % upper bound of a Poisson rate: with no hit in T hours, 3.0 / T.\n";
    for (const auto& [property, seconds] : recordingSeconds)
        out << property << ": the hours at each level and codec are the same " << juce::String (seconds / 3600.0, 3)
            << " h of recordings, heard again at each: " << conditions[property] << " conditions of one set of recordings, not independent "
            << (property.startsWith ("music") ? "music" : "speech") << ".\n";

    out << "\n  " << juce::String ("property").paddedRight (' ', 13) << juce::String ("level").paddedLeft (' ', 5) << "  "
        << juce::String ("codec").paddedRight (' ', 6) << juce::String ("material").paddedRight (' ', 20) << juce::String ("hours").paddedLeft (' ', 8)
        << juce::String ("false").paddedLeft (' ', 7) << juce::String ("per hour").paddedLeft (' ', 10) << juce::String ("bound/h").paddedLeft (' ', 10)
        << "\n";
    for (const auto& total : totals)
    {
        for (const auto& c : byMaterial)
            if (c.property == total.property && c.codec == total.codec && std::abs (c.value - total.value) < 1.0e-9)
                printRow (c, out);
        printRow (total, out);
    }

    out << "\nAgainst Q.24's figures, speech at " << valueText (kTalkOffFigureLevelDbm0) << " dBm0, every material together (the per-call figures "
        << "taken at " << valueText (kSpeechMinutesPerCall) << " minutes of speech a call, an assumption of this report, not Q.24's):\n";
    for (const auto& total : totals)
    {
        if (total.property != text (properties::speechLevel) || std::abs (total.value - kTalkOffFigureLevelDbm0) > 1.0e-9)
            continue;
        const auto hours = total.hours();
        out << "  " << total.codec << " (" << juce::String (hours, 3) << " h):\n";
        for (const auto& figure : kQ24Figures)
        {
            const auto n = total.countOf (figure.keys);
            const auto upper = hours > 0.0 ? poissonUpperBound (n) / hours : 0.0;
            const auto lower = hours > 0.0 ? poissonLowerBound (n) / hours : 0.0;
            out << "    " << text (figure.text) << " (" << rate (figure.perHour) << " per hour): " << n << " false in " << juce::String (hours, 3) << " h, ";
            // Met or not met only where the 95 % bounds say so; between them the material cannot tell.
            if (hours > 0.0 && upper <= figure.perHour)
                out << "met: the bound " << rate (upper) << " per hour is within it\n";
            else if (hours > 0.0 && lower > figure.perHour)
                out << "not met: " << rate (n / hours) << " per hour, at least " << rate (lower) << " at 95 %\n";
            else if (n == 0)
                out << "not shown: the material is too short; showing it takes about " << juce::String (poissonUpperBound (0) / figure.perHour, 1)
                    << " h with no false digit, and " << juce::String (hours, 3) << " h were run\n";
            else
                out << "not shown either way: the rate lies between " << rate (lower) << " and " << rate (upper)
                    << " per hour at 95 %, and this material cannot tell\n";
        }
    }

    out << "\n"
        << allHits << (allHits == 1 ? " false digit" : " false digits") << " in " << records.files.size() << " files" << (allHits > 0 ? ":\n" : ".\n") << hits.str();
    if (listed > kMaxListedHits)
        out << "  ... and " << listed - kMaxListedHits << " more\n";
}

void reportTalkDown (const EvaluationRecords& records, const SuiteLimits& suite, std::ostream& out)
{
    struct Share
    {
        int heard = 0, sent = 0, added = 0;
        Verdict verdict = Verdict::accept;
    };
    const auto keys = text (kAllKeys);
    out << "\nTalk-down: each cell is the share of the keys heard over every file of that ratio and codec; +N counts keys heard\n"
           "that were not sent.\n";
    for (const auto& p : suite.properties)
    {
        std::vector<juce::String> codecs;
        std::map<juce::String, std::map<double, Share>> shares; // by codec, by ratio
        for (const auto& [f, o] : records.files)
        {
            if (f.property != text (p.property))
                continue;
            if (std::find (codecs.begin(), codecs.end(), f.codec) == codecs.end())
                codecs.push_back (f.codec);
            auto& s = shares[f.codec][f.value];
            const auto& heard = o.hearing.digits;
            s.sent += f.digits.length();
            s.heard += f.digits.length() - keysNotIn (f.digits, heard).length();
            s.added += keysNotIn (heard, f.digits).length();
            s.verdict = f.verdict;
        }
        if (codecs.empty())
            continue;
        out << "\n"
            << text (p.property) << ": " << text (p.meaning) << " (" << text (p.unit) << ")\n  " << juce::String ("ratio").paddedLeft (' ', 6);
        for (const auto& codec : codecs)
            out << "  " << codec.paddedRight (' ', 16);
        out << "\n";
        for (auto value : sweepValues (p))
        {
            out << "  " << valueText (value).paddedLeft (' ', 6);
            for (const auto& codec : codecs)
            {
                const auto& s = shares[codec][value];
                juce::String cell = s.sent > 0 ? juce::String::formatted ("%.1f %%", 100.0 * s.heard / s.sent) : juce::String ("-");
                if (s.added > 0)
                    cell << " +" << s.added;
                cell << " (" << text (nameOf (s.verdict)) << ")";
                out << "  " << cell.paddedRight (' ', 16);
            }
            out << "\n";
        }
        for (const auto& codec : codecs)
        {
            std::optional<double> under100, under50;
            for (auto value : sweepValues (p))
            {
                const auto& s = shares[codec][value];
                if (! under100 && s.heard < s.sent)
                    under100 = value;
                if (! under50 && 2 * s.heard < s.sent)
                    under50 = value;
            }
            out << "  " << codec.paddedRight (' ', 5) << " ";
            out << (under100 ? "under 100 % from " + valueText (*under100) + " dB" : juce::String ("100 % at every ratio"));
            if (under100)
                out << ", " << (under50 ? "under 50 % from " + valueText (*under50) + " dB" : juce::String ("never under 50 %"));
            out << "\n";
        }
    }
}
} // namespace velatone::render::suite
