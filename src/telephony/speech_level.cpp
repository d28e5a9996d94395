#include "speech_level.h"

#include "levels.h"

#include <array>
#include <cmath>

namespace velatone::telephony
{
namespace
{
    // The constants of P.56's method B.
    constexpr double kEnvelopeSeconds = 0.03; // the envelope's time constant
    constexpr double kHangoverSeconds = 0.2;  // a pause shorter than this still counts as speech
    constexpr double kMarginDb = 15.9;        // how far the activity threshold sits below the active level

    // Thresholds an octave apart, from the quietest a 16-bit line carries up to full scale.
    constexpr int kThresholds = 16;

    double threshold (int j) { return std::ldexp (1.0, j - (kThresholds - 1)); } // 2^-15 .. 1
} // namespace

std::optional<SpeechLevel> measureSpeechLevel (std::span<const float> samples, double sampleRate)
{
    if (samples.empty() || ! (sampleRate > 0.0))
        return std::nullopt;

    const double g = std::exp (-1.0 / (sampleRate * kEnvelopeSeconds));
    const auto hangover = (long) std::lround (kHangoverSeconds * sampleRate);

    std::array<long, kThresholds> active {};     // samples counted as active at each threshold
    std::array<long, kThresholds> sinceAbove {}; // samples since the envelope last reached it
    sinceAbove.fill (hangover);

    double energy = 0.0, p = 0.0, q = 0.0;
    for (const auto sample : samples)
    {
        const double x = std::isfinite (sample) ? (double) sample : 0.0;
        energy += x * x;
        // The envelope: the rectified signal smoothed twice.
        p = g * p + (1.0 - g) * std::abs (x);
        q = g * q + (1.0 - g) * p;
        for (int j = 0; j < kThresholds; ++j)
        {
            if (q >= threshold (j))
                sinceAbove[(size_t) j] = 0;
            else if (sinceAbove[(size_t) j] < hangover)
                ++sinceAbove[(size_t) j];
            if (sinceAbove[(size_t) j] < hangover)
                ++active[(size_t) j];
        }
    }
    if (energy <= 0.0)
        return std::nullopt;

    // At each threshold, the active level it implies less the threshold itself;
    // the active level is where that difference meets the margin, between the
    // two thresholds it falls between.
    const auto toDbm0 = [] (double meanSquare)
    { return kFullScaleSineDbm0 + 10.0 * std::log10 (2.0 * meanSquare); };
    const auto thresholdDbm0 = [&] (int j)
    { return toDbm0 (threshold (j) * threshold (j)); };
    std::optional<double> previousDifference;
    for (int j = 0; j < kThresholds; ++j)
    {
        if (active[(size_t) j] == 0)
            break;
        const auto level = toDbm0 (energy / (double) active[(size_t) j]);
        const auto difference = level - thresholdDbm0 (j);
        if (difference <= kMarginDb)
        {
            if (! previousDifference || j == 0)
                return SpeechLevel { level, (double) active[(size_t) j] / (double) samples.size() };
            // Interpolate between threshold j-1 (difference above the margin) and j.
            const auto levelBefore = toDbm0 (energy / (double) active[(size_t) j - 1]);
            const auto fraction = (*previousDifference - kMarginDb) / (*previousDifference - difference);
            const auto activeLevel = levelBefore + fraction * (level - levelBefore);
            const auto activity = std::pow (10.0, (toDbm0 (energy / (double) samples.size()) - activeLevel) / 10.0);
            return SpeechLevel { activeLevel, activity };
        }
        previousDifference = difference;
    }
    return std::nullopt;
}
} // namespace velatone::telephony
