#include "suite_plan.h"

#include <algorithm>
#include <map>

namespace velatone::render::suite
{
namespace
{
    // The keys of a talk-down file: at the level and timing Q.24 has receivers
    // operate on, the shortest tones and pauses it asks them to hear.
    constexpr double kToneLevelDbm0 = -10.0;
    constexpr double kToneMs = 40.0;
    constexpr double kPauseMs = 40.0;
    // As the q24 suite's, the envelope makes each tone 1 ms longer than its press.
    constexpr double kEnvelopeLengtheningMs = 1.0;

    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }

    std::string_view propertyFor (const SuiteLimits& suite, MaterialKind kind)
    {
        const auto talkOff = suite.files == SuiteFiles::talkOff;
        if (kind == MaterialKind::music)
            return talkOff ? properties::musicLevel : properties::musicToTone;
        return talkOff ? properties::speechLevel : properties::speechToTone;
    }

    /** The recordings a talk-down sweep plays under the keys: each material's longest. */
    std::vector<const Recording*> talkDownRecordings (const std::vector<Recording>& recordings)
    {
        std::map<juce::String, std::vector<const Recording*>> byMaterial;
        for (const auto& r : recordings)
            byMaterial[r.material].push_back (&r);
        std::vector<const Recording*> chosen;
        for (auto& [material, list] : byMaterial)
        {
            std::sort (list.begin(), list.end(), [] (const Recording* a, const Recording* b)
                       { return a->seconds > b->seconds || (! (a->seconds < b->seconds) && a->name < b->name); });
            list.resize (std::min (list.size(), (size_t) kTalkDownRecordingsPerMaterial));
            std::sort (list.begin(), list.end(), [] (const Recording* a, const Recording* b)
                       { return a->name < b->name; });
            chosen.insert (chosen.end(), list.begin(), list.end());
        }
        return chosen;
    }

    SuiteFile fileFor (const SuiteLimits& suite, const PropertyLimits& p, double value, telephony::Codec codec, const Recording& r, int seed)
    {
        SuiteFile f;
        f.property = text (p.property);
        f.value = value;
        f.unit = text (p.unit);
        f.codec = text (telephony::codecName (codec));
        f.file = f.codec + "/" + f.property + "_" + valueText (value) + f.unit + "/" + r.material + "/" + r.name + ".wav";

        auto reference = referenceOptions (seed);
        reference.addArray ({ "--bits", "16" });
        juce::StringArray own { "--speech", r.file.getFullPathName() };
        if (suite.files == SuiteFiles::talkOff)
        {
            f.verdict = Verdict::none;
            own.addArray ({ "--speech-level", valueText (value) });
        }
        else
        {
            const auto q24 = toneLimitsFor (suite);
            f.digits = f.heardIfAccepted = text (kAllKeys);
            own.addArray ({ "--speech-level", valueText (kToneLevelDbm0 + value), "--tone-ms", valueText (kToneMs - kEnvelopeLengtheningMs), "--gap-ms",
                            valueText (kPauseMs + kEnvelopeLengtheningMs) });
            // Tones a codec may shorten past what q24 asks receivers to hear promise nothing.
            const auto toneVerdict = q24.verdictFor (q24.property (properties::toneMs), kToneMs, codec);
            f.verdict = toneVerdict == Verdict::accept ? suite.verdictFor (p, value, codec) : Verdict::either;
        }
        f.options = f.digits.isNotEmpty() ? juce::StringArray { "--number", f.digits } : juce::StringArray();
        f.options.addArray (withOptions (reference, own));
        if (codec != telephony::Codec::none)
            f.options.addArray ({ "--codec", f.codec });
        return f;
    }
} // namespace

juce::String materialOf (const SuiteFile& file) { return file.file.fromFirstOccurrenceOf ("/", false, false).fromFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("/", false, false); }

TalkPlan planTalkSuite (const SuiteLimits& suite, const std::vector<Recording>& recordings)
{
    std::vector<const Recording*> played;
    if (suite.files == SuiteFiles::talkDown)
        played = talkDownRecordings (recordings);
    else
        for (const auto& r : recordings)
            played.push_back (&r);

    TalkPlan plan;
    for (auto codec : kSuiteCodecs)
        for (const auto& p : suite.properties)
            for (auto value : sweepValues (p))
                for (const auto* r : played)
                {
                    if (propertyFor (suite, r->kind) != p.property)
                        continue;
                    plan.files.push_back (fileFor (suite, p, value, codec, *r, (int) plan.files.size() + 1));
                    // Talk-down's keys last a second or so, whatever the recording's length.
                    if (suite.files != SuiteFiles::talkOff)
                        continue;
                    const auto& f = plan.files.back();
                    auto time = std::find_if (plan.channelTime.begin(), plan.channelTime.end(), [&] (const ChannelTime& t)
                                              { return t.material == r->material && t.property == f.property && t.codec == f.codec
                                                       && std::abs (t.value - value) < 1.0e-9; });
                    if (time == plan.channelTime.end())
                        time = plan.channelTime.insert (plan.channelTime.end(), { f.property, value, f.codec, r->material, 0, 0.0 });
                    ++time->files;
                    time->seconds += r->seconds;
                }
    return plan;
}

juce::String describeChannelTime (const std::vector<ChannelTime>& channelTime)
{
    // Each property plays the same recordings at every value through every
    // codec; the materials together, per condition and in all.
    struct Total
    {
        juce::String property;
        juce::StringArray conditions, materials;
        int files = 0;
        double seconds = 0.0;
    };
    std::vector<Total> totals;
    for (const auto& t : channelTime)
    {
        auto total = std::find_if (totals.begin(), totals.end(), [&] (const Total& s)
                                   { return s.property == t.property; });
        if (total == totals.end())
            total = totals.insert (totals.end(), { t.property, {}, {}, 0, 0.0 });
        total->conditions.addIfNotAlreadyThere (valueText (t.value) + " " + t.codec);
        total->materials.addIfNotAlreadyThere (t.material);
        total->files += t.files;
        total->seconds += t.seconds;
    }
    juce::String out;
    for (const auto& t : totals)
    {
        const auto conditions = std::max (1, t.conditions.size());
        out << t.property << ": " << t.files / conditions << " recordings (" << t.materials.joinIntoString (", ") << "), "
            << juce::String (t.seconds / 3600.0 / conditions, 3) << " h in each of its " << conditions << " conditions (levels and codecs), "
            << juce::String (t.seconds / 3600.0, 2) << " h of channel time in all\n";
    }
    return out;
}

juce::String describeTalk (const SuiteLimits& suite)
{
    juce::String out;
    out << "suite " << text (suite.name) << ": " << text (suite.title) << "\n\n";
    if (suite.files == SuiteFiles::talkOff)
        out << "Each file is one recording alone on the line, at 8000 Hz mono 16-bit, scaled to\n"
               "a mean active level (ITU-T P.56, method B: measured while the talker talks),\n"
               "on a clean line and through each codec (pcmu, pcma, gsm). A receiver must hear\n"
               "no key in any of them: every verdict is \"no digits\". The manifest states the\n"
               "hours of channel time of each material at each level through each codec.\n\n";
    else
        out << "Each file holds the sixteen keys 123A456B789C*0#D: tones of 40 ms at -10 dBm0\n"
               "each, pauses of 40 ms, over the longest "
            << kTalkDownRecordingsPerMaterial
            << " recordings of each material, the\n"
               "recording's mean active level set against the tones' and repeated to fill the\n"
               "keys, on a clean line and through each codec (pcmu, pcma, gsm). Through a\n"
               "codec that may shorten a tone of 40 ms past what q24 accepts, every verdict is\n"
               "either.\n\n";
    for (const auto& p : suite.properties)
    {
        out << text (p.property) << ": " << text (p.meaning) << " (" << text (p.unit) << ")\n";
        out << "  sweep    " << valueText (p.first) << " to " << valueText (p.last) << " " << text (p.unit) << " by " << valueText (p.step) << "\n";
        if (suite.files == SuiteFiles::talkDown)
            out << "  accept   at or below " << valueText (p.acceptTo) << " " << text (p.unit) << "; above it, either\n";
        out << "  source   " << text (p.source) << "\n\n";
    }
    out << "The recordings: --material DIR, every file libsndfile reads under DIR (taken as\n"
           "speech), or else the packaged prompts and hold music where they are installed:\n";
    for (const auto& m : kPackagedMaterial)
        out << "  " << text (m.folder) << " (" << text (m.package) << ", " << (m.kind == MaterialKind::music ? "music" : "speech") << ")\n";
    return out;
}
} // namespace velatone::render::suite
