#pragma once

// A DTMF receiver of the renderer's own, independent of the synthesiser: it
// knows the standard frequency pairs and the usual acceptance rules, tells a
// key from speech or music that passes for one, and reports what a telephone
// exchange would make of a recording. It reads a recording in short blocks
// first, and closely only around the blocks that heard a key (receiver/).

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velatone::render
{
/** The shortest tone a receiver accepts and the shortest pause it needs between two digits. */
struct ReceiverProfile
{
    std::string_view name;
    double minToneMs;
    double minPauseMs;
};

inline constexpr std::array<ReceiverProfile, 3> kReceiverProfiles { {
    { "40/40", 40.0, 40.0 },
    { "40/50", 40.0, 50.0 },
    { "65/65", 65.0, 65.0 },
} };

/** The profile named "40/40" and the like, if there is one. */
std::optional<ReceiverProfile> findReceiverProfile (std::string_view name);

/** Acceptance limits shared by every profile. */
struct ReceiverLimits
{
    // Every receiver must accept a tone within 1.5 % + 2 Hz of its nominal frequency.
    double frequencyTolerancePct = 1.5;
    double frequencyToleranceHz = 2.0;
    // Twist is the high tone's level over the low tone's. Senders raise the high
    // tone to make up for what a line loses of it, so receivers allow more of
    // the high tone in excess than missing.
    double maxTwistDb = 8.0;
    double minTwistDb = -4.0;
    double minToneLevelDb = -40.0; // each tone, in dB of full scale
};

/** One tone pair the receiver heard, with its measurements. */
struct DetectedTone
{
    char label = '\0';
    double startMs = 0.0;
    double toneMs = 0.0;
    double gapMs = 0.0; // silence after it, up to the next digit or the end of the audio
    double lowHz = 0.0, highHz = 0.0;
    double lowErrorPct = 0.0, highErrorPct = 0.0;
    double twistDb = 0.0;
    std::string rejection; // empty when the tone counts as a digit
};

struct DetectionResult
{
    std::vector<DetectedTone> digits;   // accepted, in order
    std::vector<DetectedTone> rejected; // heard but refused, with the reason

    std::string labels() const;
};

/** Decodes the DTMF digits in `samples` (mono) under `profile`. */
DetectionResult detectDtmf (const float* samples, size_t numSamples, double sampleRate,
                            const ReceiverProfile& profile, const ReceiverLimits& limits = {});

namespace dtmf_standard
{
    inline constexpr std::array<double, 4> kLowHz { 697.0, 770.0, 852.0, 941.0 };
    inline constexpr std::array<double, 4> kHighHz { 1209.0, 1336.0, 1477.0, 1633.0 };
    inline constexpr std::string_view kLabels = "123A456B789C*0#D"; // row by row
} // namespace dtmf_standard
} // namespace velatone::render
