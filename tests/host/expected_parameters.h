/*
 * Converts between plain parameter values and the 0 to 1 values a hosted parameter carries, using
 * one constant table of ids, display names, ranges and defaults. A caller passes an id; its row
 * supplies the display name, by which the parameter is looked up in the loaded plug-in, and the
 * range for the conversion. The helpers keep no state of their own, so they need only a loaded
 * plug-in.
 */
#pragma once

// The parameters as a host should see them, written down independently of the
// plug-in's sources so that a change on either side shows in the host tests.

#include "hosted_plugin.h"

#include <array>
#include <limits>

namespace velatone::host
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    // The maximum must differ from the minimum, since the parameter test divides by their
    // difference to normalise the default: 0.8 in 0 to 2 becomes 0.4.
    float minimum, maximum, defaultValue;
    // Null makes the parameter test skip its text comparison.
    const char* defaultText; // what a host shows at the default, for choices and switches
};

// Row order matters: the VST3 test expects each row's position to equal the host's parameter
// index. Change the count together with the rows, because too few rows still compile and leave
// zeroed entries with null names at the end.
inline constexpr std::array<ExpectedParameter, 40> kExpected { {
    { "outputGain", "Output Gain", 0.0f, 2.0f, 0.8f, nullptr },
    { "toneMode", "Tone Mode", 0.0f, 2.0f, 0.0f, "Hold" },
    { "toneDurationMs", "Tone Duration (ms)", 40.0f, 1000.0f, 200.0f, nullptr },
    { "attackMs", "Attack (ms)", 0.5f, 100.0f, 2.0f, nullptr },
    { "releaseMs", "Release (ms)", 1.0f, 1000.0f, 10.0f, nullptr },
    { "baseMidiNote", "Base MIDI Note", 36.0f, 84.0f, 60.0f, nullptr },
    { "phoneFilterOn", "Phone Filter", 0.0f, 1.0f, 0.0f, "Off" },
    { "phoneFilterMix", "Phone Filter Mix", 0.0f, 1.0f, 1.0f, nullptr },
    { "noiseAmount", "Noise Amount", 0.0f, 0.1f, 0.0f, nullptr },
    { "saturationAmount", "Saturation Amount", 0.0f, 1.0f, 0.0f, nullptr },
    { "bitDepthSteps", "Bit Depth", 8.0f, 16.0f, 16.0f, nullptr },
    { "stereoWidthPct", "Stereo Width", 0.0f, 200.0f, 100.0f, nullptr },
    { "arpEnabled", "Arp Enabled", 0.0f, 1.0f, 0.0f, "Off" },
    { "arpTempoBpm", "Arp Tempo BPM", 60.0f, 240.0f, 120.0f, nullptr },
    { "arpRateDivision", "Arp Rate Division", 0.0f, 7.0f, 3.0f, "1/8" },
    { "arpPatternSlot", "Arp Pattern Slot", 0.0f, 7.0f, 0.0f, nullptr },
    { "arpPatternLength", "Arp Pattern Length", 1.0f, 16.0f, 8.0f, nullptr },
    { "arpPlayMode", "Arp Play Mode", 0.0f, 3.0f, 0.0f, "Forward" },
    { "arpSyncToHost", "Arp Sync To Host", 0.0f, 1.0f, 1.0f, "On" },
    { "arpSyncReset", "Arp Sync Reset", 0.0f, 1.0f, 1.0f, "On" },
    { "arpRetrigMode", "Arp Retrigger Mode", 0.0f, 1.0f, 0.0f, "None" },
    { "arpLatch", "Arp Latch", 0.0f, 1.0f, 0.0f, "Off" },
    { "arpRecord", "Arp Record", 0.0f, 1.0f, 0.0f, "Off" },
    { "arpGatePct", "Arp Gate %", 1.0f, 100.0f, 60.0f, nullptr },
    { "arpMidiChannel", "Arp MIDI Channel", 1.0f, 16.0f, 1.0f, nullptr },
    { "programSelect", "Program", 0.0f, 3.0f, 0.0f, "0" },
    { "swingPct", "Swing %", 0.0f, 100.0f, 0.0f, nullptr },
    { "intonationCents", "Intonation Cents", 0.0f, 25.0f, 0.0f, nullptr },
    { "dialToneOn", "Dial Tone", 0.0f, 1.0f, 0.0f, "Off" },
    { "phoneFilterHPFreq", "Phone Filter HP Freq", 20.0f, 1000.0f, 300.0f, nullptr },
    { "phoneFilterLPFreq", "Phone Filter LP Freq", 1000.0f, 8000.0f, 3400.0f, nullptr },
    { "phoneFilterBPFreq", "Phone Filter BP Freq", 500.0f, 4000.0f, 1850.0f, nullptr },
    { "twistDb", "Twist", -12.0f, 12.0f, 0.0f, nullptr },
    { "rowOffsetPct", "Row Offset", -5.0f, 5.0f, 0.0f, nullptr },
    { "columnOffsetPct", "Column Offset", -5.0f, 5.0f, 0.0f, nullptr },
    { "lineTone", "Line Tone", 0.0f, 7.0f, 0.0f, "Dial" },
    { "toneRegion", "Region", 0.0f, 2.0f, 0.0f, "North America" },
    { "lineCodec", "Codec", 0.0f, 4.0f, 0.0f, "Off" },
    { "signalling", "Signalling", 0.0f, 5.0f, 0.0f, "DTMF" },
    { "pulseRate", "Pulse Rate", 0.0f, 1.0f, 0.0f, "10 pps" },
} };

inline const ExpectedParameter* expectedParameter (const char* id)
{
    // Wrapping the id in juce::String compares the characters; two const char pointers would
    // compare by address.
    for (const auto& row : kExpected)
        if (juce::String (row.id) == id)
            return &row;
    return nullptr;
}

/** The plain value of parameter `id` as the host holds it; NaN when the host lacks it. */
inline float hostValue (juce::AudioPluginInstance& plugin, const char* id)
{
    // An unknown id skips the host lookup, so both kinds of miss end in the one null check below.
    // A NaN result makes EXPECT_NEAR fail.
    const auto* row = expectedParameter (id);
    auto* parameter = row != nullptr ? findParameter (plugin, row->name) : nullptr;
    if (parameter == nullptr)
        return std::numeric_limits<float>::quiet_NaN();
    // Linear over the row's range: baseMidiNote at 0.5 gives 36 + 0.5 * 48 = 60.
    return row->minimum + parameter->getValue() * (row->maximum - row->minimum);
}

/** Sets parameter `id` to a plain value through the host, as automation does. */
inline void setHostValue (juce::AudioPluginInstance& plugin, const char* id, float plain)
{
    const auto* row = expectedParameter (id);
    auto* parameter = row != nullptr ? findParameter (plugin, row->name) : nullptr;
    if (parameter == nullptr)
    {
        // Records a failure without ending the test, so the caller carries on with the value
        // unset.
        ADD_FAILURE() << "the host has no parameter " << id;
        return;
    }
    // The row is not null here, because a parameter is only looked up once its row is found.
    setPlain (*parameter, row->minimum, row->maximum, plain);
}
} // namespace velatone::host
