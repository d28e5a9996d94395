#pragma once

// The levels and frequencies of a key's two tones as a line engineer states
// them, turned into the voices' tone shape. The plug-in's own twist and offset
// parameters stop at +-12 dB and +-5 %; a test signal may need more, and a
// level in dBm0 rather than a gain.

#include "dtmfvoice.h"
#include "telephony/levels.h"

#include <optional>

namespace velatone::render
{
/** What the command line asks of the tones: levels in dBm0 as a receiver sees
    them at the output, the twist in dB (the high, column, tone over the low,
    row, tone), each tone's frequency offset in percent of its nominal one. */
struct ToneRequest
{
    std::optional<double> level; // both tones
    std::optional<double> lowLevel, highLevel;
    std::optional<double> twistDb;
    std::optional<double> lowOffsetPct, highOffsetPct;
    double fullScaleDbm0 = telephony::kFullScaleSineDbm0;

    /** False when no option touched the tones: the render is then the plug-in's own, to the bit. */
    bool any() const noexcept { return level || lowLevel || highLevel || twistDb || lowOffsetPct || highOffsetPct; }
};

inline constexpr double kMaxTwistDb = 20.0;
inline constexpr double kMaxOffsetPct = 10.0;
inline constexpr double kMinLevelDbm0 = -100.0;

/** Each tone's level in dBm0, where the request sets one. */
struct ToneLevels
{
    std::optional<double> low, high;
};

/** The levels by these rules: --level sets both tones, --level-low and
    --level-high set one each over it, and --twist sets the tone no option
    names: the high tone at the low tone's level plus the twist, or with
    --level-high alone the low tone at the high tone's level less the twist. A
    twist with no level at all is left to toneShapeFor. Throws RenderError
    (exitUsage) when the options contradict each other or a tone lands above
    full scale. */
ToneLevels resolveToneLevels (const ToneRequest& request);

/** The peak one tone of a key reaches at the output at its usual level: the
    voice's tone level, the envelope held at its top, the note's velocity and
    the output gain. */
double usualTonePeak (float velocity, float outputGain) noexcept;

/** The voices' tone shape that gives the request's levels and offsets at the
    output. A tone with no level keeps its usual one; a twist with no level
    twists the pair as the plug-in's Twist does, its peak unchanged. Throws
    RenderError (exitUsage) when the asked levels need an output gain too low to
    be used or would peak together above what the line carries. */
DtmfVoice::ToneShape toneShapeFor (const ToneRequest& request, float velocity, float outputGain);
} // namespace velatone::render
