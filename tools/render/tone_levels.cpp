#include "tone_levels.h"

#include "dsp/line_parts.h"
#include "render_options.h"

#include <cmath>

namespace velatone::render
{
namespace
{
    juce::String dbm0Text (double dbm0) { return juce::String::formatted ("%+.2f dBm0", dbm0); }

    /** A tone's level with the options that set it, for messages. */
    struct Level
    {
        std::optional<double> dbm0;
        juce::String from;
    };

    juce::String optionText (const char* option, double value) { return juce::String (option) + " " + juce::String (value); }

    void checkBelowFullScale (const char* tone, const Level& level, double fullScaleDbm0)
    {
        if (level.dbm0 && *level.dbm0 > fullScaleDbm0)
            usageError ("the " + juce::String (tone) + " tone at " + dbm0Text (*level.dbm0) + " (" + level.from + ") is above full scale: a full-scale sine is "
                        + dbm0Text (fullScaleDbm0) + " (--dbm0-full-scale)");
    }
} // namespace

ToneLevels resolveToneLevels (const ToneRequest& r)
{
    auto fromLevel = [&] (const std::optional<double>& own, const char* ownOption)
    {
        if (own)
            return Level { own, optionText (ownOption, *own) };
        if (r.level)
            return Level { r.level, optionText ("--level", *r.level) };
        return Level {};
    };
    auto low = fromLevel (r.lowLevel, "--level-low");
    auto high = fromLevel (r.highLevel, "--level-high");

    if (r.twistDb)
    {
        const auto twist = optionText ("--twist", *r.twistDb);
        if (r.lowLevel && r.highLevel)
            usageError ("--twist cannot go with both --level-low and --level-high: the twist is the difference of the two levels");
        if (r.highLevel && r.level)
            usageError ("--twist with --level-high sets the low tone, which --level sets too: leave out one of --level and --twist");

        if (r.highLevel)
            low = { *high.dbm0 - *r.twistDb, high.from + ", " + twist };
        else if (low.dbm0)
            high = { *low.dbm0 + *r.twistDb, low.from + ", " + twist };
    }

    checkBelowFullScale ("low", low, r.fullScaleDbm0);
    checkBelowFullScale ("high", high, r.fullScaleDbm0);
    return { low.dbm0, high.dbm0 };
}

double usualTonePeak (float velocity, float outputGain) noexcept
{
    return (double) (DtmfVoice::kToneLevel * DtmfVoice::shapeEnvelope (dsp::AttackReleaseEnvelope::kFullLevel) * velocity * outputGain);
}

DtmfVoice::ToneShape toneShapeFor (const ToneRequest& request, float velocity, float outputGain)
{
    DtmfVoice::ToneShape shape;
    shape.lowRatio = 1.0 + request.lowOffsetPct.value_or (0.0) / 100.0;
    shape.highRatio = 1.0 + request.highOffsetPct.value_or (0.0) / 100.0;

    const auto levels = resolveToneLevels (request);
    if (! levels.low && ! levels.high)
    {
        if (request.twistDb)
        {
            const auto ratio = std::pow (10.0, *request.twistDb / 20.0);
            shape.lowGain = (float) (2.0 / (1.0 + ratio));
            shape.highGain = (float) (2.0 * ratio / (1.0 + ratio));
        }
        return shape;
    }

    // Below this the processor takes the gain for silence and brings its program
    // back, so no level could be counted on.
    if (! (outputGain >= dsp::OutputGain::kMinGain))
        usageError ("the tone levels need an outputGain of at least " + juce::String (dsp::OutputGain::kMinGain) + ", not " + juce::String (outputGain));

    const auto usual = usualTonePeak (velocity, outputGain);
    const auto peakOf = [&] (const std::optional<double>& dbm0)
    { return dbm0 ? telephony::dbm0ToPeak (*dbm0, request.fullScaleDbm0) : usual; };
    const auto lowPeak = peakOf (levels.low);
    const auto highPeak = peakOf (levels.high);

    // The line's bit-depth stage clips at full scale before the output gain, and
    // the file at full scale after it: the pair must fit under both.
    const auto headroom = std::min (1.0, (double) outputGain);
    if (lowPeak + highPeak > headroom)
        usageError (juce::String::formatted ("the two tones (%+.2f and %+.2f dBm0) would peak together at %.3f of full scale and clip: with outputGain %.2f the line carries %.3f; lower the levels or raise outputGain",
                                             telephony::peakToDbm0 (lowPeak, request.fullScaleDbm0), telephony::peakToDbm0 (highPeak, request.fullScaleDbm0),
                                             lowPeak + highPeak, (double) outputGain, headroom));

    shape.lowGain = (float) (lowPeak / usual);
    shape.highGain = (float) (highPeak / usual);
    return shape;
}
} // namespace velatone::render
