#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velatone::telephony
{
/** The level of a full-scale sine on the line, in dBm0. G.711 mu-law puts its
    largest sine at +3.14 dBm0; the whole library measures against that. */
inline constexpr double kFullScaleSineDbm0 = 3.14;

/** Peak amplitude (1.0 = full scale) of a sine at `dbm0`. */
inline double dbm0ToPeak (double dbm0, double fullScaleDbm0 = kFullScaleSineDbm0)
{
    return std::pow (10.0, (dbm0 - fullScaleDbm0) / 20.0);
}

/** RMS (1.0 = full scale) of a sine at `dbm0`. */
inline double dbm0ToRms (double dbm0, double fullScaleDbm0 = kFullScaleSineDbm0)
{
    return dbm0ToPeak (dbm0, fullScaleDbm0) / std::sqrt (2.0);
}

/** Level in dBm0 of a sine whose peak is `peak`. Silence and nonsense read as
    200 dB below full scale rather than as minus infinity. */
inline double peakToDbm0 (double peak, double fullScaleDbm0 = kFullScaleSineDbm0)
{
    constexpr double kFloor = 1.0e-10;
    return fullScaleDbm0 + 20.0 * std::log10 (std::isnan (peak) ? kFloor : std::max (peak, kFloor));
}

/** The line's 16-bit samples: full scale (1.0) is 32767, so that a sine that
    fills the float range is the +3.14 dBm0 sine of the codecs and receivers. */
inline constexpr float kPcm16FullScale = 32767.0f;

/** A float sample as a 16-bit one: rounded, clipped, NaN read as silence. */
inline std::int16_t toPcm16 (float sample) noexcept
{
    if (std::isnan (sample))
        return 0;
    return (std::int16_t) std::lrint (std::clamp (sample * kPcm16FullScale, -32768.0f, 32767.0f));
}

inline float fromPcm16 (std::int16_t sample) noexcept { return (float) sample / kPcm16FullScale; }
} // namespace velatone::telephony
