/*
 * Turns a suite's table of limits into a plan: one entry per file, with its name, its rendering
 * options and the keys a receiver should hear for each verdict. planSuite hands captures, grids,
 * caller ID and other signalling systems to their own planners, and sweeps the remaining tables
 * itself, codec by codec, a reference ahead of the rows. For each row sweepValues picks the
 * values, the suite judges them and fileFor builds the entries. Their options are the reference's,
 * with the swept property's put in place of those of the same name.
 */
#include "suite_plan.h"

#include "sequencer/patterns.h"

#include <algorithm>
#include <cmath>

namespace velatone::render::suite
{
namespace
{
    // The clean signal every sweep starts from.
    constexpr double kToneMs = 100.0;
    constexpr double kGapMs = 100.0;
    constexpr double kLevelDbm0 = -10.0;
    constexpr double kInterferenceHz = 440.0;
    constexpr int kSampleRate = 8000;
    // The shortest envelope the voices have; measured where a tone is at half
    // its level, it makes each tone this much longer than the key's press and
    // each silence this much shorter, which the presses make up for.
    constexpr double kAttackMs = 1.0;
    constexpr double kReleaseMs = 1.0;
    constexpr double kEnvelopeLengtheningMs = 1.0;

    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }

    juce::String codecText (telephony::Codec codec) { return text (telephony::codecName (codec)); }

    /** Each key twice, the pause swept between the two presses; a rest, which
        lasts a tone and a pause, keeps different keys apart. */
    juce::String pressedTwice()
    {
        juce::String number;
        for (auto key : kAllKeys)
        {
            // Between pairs only, so the number neither starts nor ends with a rest: keys 1 and 2
            // give 11, a rest, 22.
            if (number.isNotEmpty())
                number << patterns::kRest;
            number << key << key;
        }
        return number;
    }

    juce::String doubled (const juce::String& keys)
    {
        juce::String result;
        for (auto c : keys)
            result << c << c;
        return result;
    }

    /** `signedName` writes a + before positive values, for sweeps that cross zero. */
    SuiteFile fileFor (std::string_view property, std::string_view unit, double value, bool signedName, Verdict verdict, telephony::Codec codec, int seed)
    {
        SuiteFile f;
        f.property = text (property);
        f.value = value;
        f.unit = text (unit);
        f.codec = codecText (codec);
        f.verdict = verdict;

        const auto keys = text (kAllKeys);
        // A pause too short to hear merges two presses of one key, so this sweep needs pairs, and
        // its rejected files are heard as each key once instead of as nothing.
        const auto twice = property == properties::pauseMs;
        f.digits = twice ? doubled (keys) : keys;
        f.heardIfAccepted = f.digits;
        f.heardIfRejected = twice ? keys : juce::String();

        f.options = toneFileOptions (twice ? pressedTwice() : keys, sweptOptions (property, value), codec, seed);

        f.file = f.codec + "/" + f.property;
        if (property != kReference)
            f.file << "_" << valueInFileName (value, f.unit, signedName);
        f.file << ".wav";
        return f;
    }
} // namespace

juce::StringArray sweptOptions (std::string_view property, double value) { return sweptOptions (property, value, kLevelDbm0); }

juce::StringArray sweptOptions (std::string_view property, double value, double levelDbm0)
{
    const auto v = valueText (value);
    if (property == properties::offsetLow)
        return { "--offset-low", v };
    if (property == properties::offsetHigh)
        return { "--offset-high", v };
    // Split evenly about the level, so the two levels keep their mean in dB: a twist of 4 at -10
    // dBm0 sends the lower tone at -12 and the higher at -8.
    if (property == properties::twist)
        return { "--level-low", valueText (levelDbm0 - value / 2.0), "--level-high", valueText (levelDbm0 + value / 2.0) };
    if (property == properties::level)
        return { "--level", v };
    // A 30 ms tone is asked for as a 29 ms press, and below, a 40 ms pause as a 41 ms gap.
    if (property == properties::toneMs)
        return { "--tone-ms", valueText (value - kEnvelopeLengtheningMs) };
    if (property == properties::pauseMs)
        return { "--gap-ms", valueText (value + kEnvelopeLengtheningMs) };
    if (property == properties::snr)
        return { "--snr", v };
    if (property == properties::breakMs)
        return { "--break-ms", v };
    if (property == properties::interference)
        return { "--interference", valueText (kInterferenceHz) + ":" + v };
    // A name without a branch changes nothing, so a new row needs one here or its files hold the
    // clean signal.
    return {};
}

juce::StringArray toneFileOptions (const juce::String& number, const juce::StringArray& swept, telephony::Codec codec, int seed)
{
    auto reference = referenceOptions (seed);
    reference.addArray ({ "--bits", "16" });
    juce::StringArray options { "--number", number };
    options.addArray (withOptions (reference, swept));
    if (codec != telephony::Codec::none)
        options.addArray ({ "--codec", codecText (codec) });
    return options;
}

juce::String valueInFileName (double value, const juce::String& unit, bool signedName)
{
    return (signedName && value > 0.0 ? "+" : "") + valueText (value) + unit.replace ("%", "pct");
}

// Two decimals at most, so values in one sweep must differ by at least 0.01 or their files may
// share a name.
juce::String valueText (double value)
{
    auto t = juce::String (value, 2);
    // Zeros go only after a decimal point: 100.00 becomes 100, not 1.
    if (t.containsChar ('.'))
        t = t.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A tiny negative value rounds to -0.00, which the trimming leaves as -0.
    return t == "-0" ? "0" : t;
}

std::vector<double> sweepValues (const PropertyLimits& p)
{
    const auto direction = p.last >= p.first ? 1.0 : -1.0;
    // The small addend keeps the last step when the division lands just under a whole number. The
    // step must be positive, also for a falling sweep.
    const auto count = (int) std::floor (std::abs (p.last - p.first) / p.step + 1.0e-9);
    std::vector<double> values;
    for (int i = 0; i <= count; ++i)
        values.push_back (p.first + direction * p.step * i);

    // Limits outside the sweep, such as kFar, add no file. MF R1's tone row, 5 to 80 by 5, gains 9
    // and a second 30, which is dropped below.
    const auto lo = std::min (p.first, p.last), hi = std::max (p.first, p.last);
    for (auto limit : { std::optional (p.acceptFrom), std::optional (p.acceptTo), p.rejectAtOrBelow, p.rejectAtOrAbove })
        if (limit && *limit >= lo && *limit <= hi)
            values.push_back (*limit);

    // Sorted in the sweep's own direction; duplicates must be neighbours for std::unique to find
    // them.
    std::sort (values.begin(), values.end(), [direction] (double a, double b)
               { return a * direction < b * direction; });
    values.erase (std::unique (values.begin(), values.end(), [] (double a, double b)
                               { return std::abs (a - b) < 1.0e-9; }),
                  values.end());
    return values;
}

juce::StringArray referenceOptions (int seed)
{
    return { "--program", "Clean", "--set", "outputGain=1", "--set", "attackMs=" + valueText (kAttackMs), "--set", "releaseMs=" + valueText (kReleaseMs),
             "--sample-rate", juce::String (kSampleRate), "--channels", "1", "--seed", juce::String (seed), "--tone-ms", valueText (kToneMs), "--gap-ms",
             valueText (kGapMs), "--level", valueText (kLevelDbm0) };
}

// Both lists alternate name and value. A swept name removes every reference pair of that name, so
// sweeping one --set would drop all three; --level-low leaves --level in.
juce::StringArray withOptions (const juce::StringArray& reference, const juce::StringArray& swept)
{
    juce::StringArray options;
    for (int i = 0; i + 1 < reference.size(); i += 2)
        if (! swept.contains (reference[i]))
            options.addArray ({ reference[i], reference[i + 1] });
    options.addArray (swept);
    return options;
}

std::vector<SuiteFile> planSuite (const SuiteLimits& suite)
{
    if (suite.files == SuiteFiles::captures)
        return planCaptureSuite (suite);
    if (suite.files == SuiteFiles::window)
        return planWindowSuite (suite);
    if (suite.files == SuiteFiles::callerId)
        return planCallerIdSuite (suite);
    if (holdsOtherSignalling (suite))
        return planSignallingSuite (suite);
    std::vector<SuiteFile> files;
    for (auto codec : kSuiteCodecs)
    {
        // The seed is the file's place in the plan, from 1, so adding a value or a row changes the
        // seeds of all files after it.
        files.push_back (fileFor (kReference, "", 0.0, false, Verdict::accept, codec, (int) files.size() + 1));
        for (const auto& p : suite.properties)
        {
            // Decided per row, so a sweep that starts at zero gets no plus signs.
            const auto crossesZero = std::min (p.first, p.last) < 0.0 && std::max (p.first, p.last) > 0.0;
            for (auto value : sweepValues (p))
                files.push_back (fileFor (p.property, p.unit, value, crossesZero, suite.verdictFor (p, value, codec), codec, (int) files.size() + 1));
        }
    }
    return files;
}
} // namespace velatone::render::suite
