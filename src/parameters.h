#pragma once

// Parameter IDs and defaults: the one home of every value that the parameter
// tree, the audio thread's fallbacks and the factory programs share.

namespace velatone::params
{
// IDs, in the order of the host's parameter list.
inline constexpr const char* outputGain = "outputGain";
inline constexpr const char* toneMode = "toneMode";
inline constexpr const char* toneDurationMs = "toneDurationMs";
inline constexpr const char* attackMs = "attackMs";
inline constexpr const char* releaseMs = "releaseMs";
inline constexpr const char* baseMidiNote = "baseMidiNote";
inline constexpr const char* phoneFilterOn = "phoneFilterOn";
inline constexpr const char* phoneFilterMix = "phoneFilterMix";
inline constexpr const char* noiseAmount = "noiseAmount";
inline constexpr const char* saturationAmount = "saturationAmount";
inline constexpr const char* bitDepthSteps = "bitDepthSteps";
inline constexpr const char* stereoWidthPct = "stereoWidthPct";
inline constexpr const char* arpEnabled = "arpEnabled";
inline constexpr const char* arpTempoBpm = "arpTempoBpm";
inline constexpr const char* arpRateDivision = "arpRateDivision";
inline constexpr const char* arpPatternSlot = "arpPatternSlot";
inline constexpr const char* arpPatternLength = "arpPatternLength";
inline constexpr const char* arpPlayMode = "arpPlayMode";
inline constexpr const char* arpSyncToHost = "arpSyncToHost";
inline constexpr const char* arpSyncReset = "arpSyncReset";
inline constexpr const char* arpRetrigMode = "arpRetrigMode";
inline constexpr const char* arpLatch = "arpLatch";
inline constexpr const char* arpRecord = "arpRecord";
inline constexpr const char* arpGatePct = "arpGatePct";
inline constexpr const char* arpMidiChannel = "arpMidiChannel";
inline constexpr const char* programSelect = "programSelect";
inline constexpr const char* swingPct = "swingPct";
inline constexpr const char* intonationCents = "intonationCents";
inline constexpr const char* dialToneOn = "dialToneOn";
inline constexpr const char* phoneFilterHPFreq = "phoneFilterHPFreq";
inline constexpr const char* phoneFilterLPFreq = "phoneFilterLPFreq";
inline constexpr const char* phoneFilterBPFreq = "phoneFilterBPFreq";

inline constexpr int count = 32;

// Defaults. Readers fall back on these when a parameter has no cached pointer.
namespace defaults
{
    inline constexpr float outputGain = 0.8f;
    inline constexpr int toneMode = 0;
    inline constexpr float toneDurationMs = 200.0f;
    inline constexpr float attackMs = 2.0f;
    inline constexpr float releaseMs = 10.0f;
    inline constexpr int baseMidiNote = 60;
    inline constexpr bool phoneFilterOn = false;
    inline constexpr float phoneFilterMix = 1.0f;
    inline constexpr float noiseAmount = 0.0f;
    inline constexpr float saturationAmount = 0.0f;
    inline constexpr int bitDepthSteps = 16;
    inline constexpr float stereoWidthPct = 100.0f;
    inline constexpr bool arpEnabled = false;
    inline constexpr float arpTempoBpm = 120.0f;
    inline constexpr int arpRateDivision = 3; // "1/8"
    inline constexpr int arpPatternSlot = 0;
    inline constexpr int arpPatternLength = 8;
    inline constexpr int arpPlayMode = 0;
    inline constexpr bool arpSyncToHost = true;
    inline constexpr bool arpSyncReset = true;
    inline constexpr int arpRetrigMode = 0;
    inline constexpr bool arpLatch = false;
    inline constexpr bool arpRecord = false;
    inline constexpr float arpGatePct = 60.0f;
    inline constexpr int arpMidiChannel = 1;
    inline constexpr int programSelect = 0;
    inline constexpr float swingPct = 0.0f;
    inline constexpr float intonationCents = 0.0f;
    inline constexpr bool dialToneOn = false;
    inline constexpr float phoneFilterHPFreq = 300.0f;
    inline constexpr float phoneFilterLPFreq = 3400.0f;
    inline constexpr float phoneFilterBPFreq = 1850.0f;
} // namespace defaults
} // namespace velatone::params
