#pragma once

#include "sequencer/play_modes.h"
#include "sequencer/rates.h"
#include "telephony/signalling_systems.h"

#include <array>
#include <span>
#include <string_view>

// The one home of every parameter: its ID, name, range, default and kind. The
// parameter tree, the audio thread's typed views, the repairs, the editor and
// the renderer's help all read this table.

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
inline constexpr const char* twistDb = "twistDb";
inline constexpr const char* rowOffsetPct = "rowOffsetPct";
inline constexpr const char* columnOffsetPct = "columnOffsetPct";
inline constexpr const char* lineTone = "lineTone";
inline constexpr const char* toneRegion = "toneRegion";
inline constexpr const char* lineCodec = "lineCodec";
inline constexpr const char* signalling = "signalling";
inline constexpr const char* pulseRate = "pulseRate";

//==============================================================================
enum class Kind
{
    real,    // a float with a step
    integer, // whole numbers from min to max
    toggle,  // off or on
    choice   // one of `labels`, by index
};

/** One parameter. For a toggle, min is 0 and max 1; for a choice, min 0 and max
    the last label's index. */
struct Spec
{
    const char* id;
    const char* name;
    Kind kind;
    float min;
    float max;
    float step; // reals only
    float def;
    std::span<const char* const> labels {};
    int version = 1; // the release that added it, for the host's parameter ID
};

namespace detail
{
    /** The names of a table of choices that some part of the instrument owns. */
    template <typename Choice, size_t size>
    constexpr std::array<const char*, size> namesOf (const std::array<Choice, size>& choices)
    {
        std::array<const char*, size> names {};
        for (size_t i = 0; i < size; ++i)
            names[i] = choices[i].name;
        return names;
    }
} // namespace detail

namespace labels
{
    inline constexpr std::array<const char*, 3> toneMode { "Hold", "OneShot", "Spec" };
    inline constexpr std::array<const char*, 2> arpRetrigMode { "None", "KeyDown" };
    inline constexpr std::array<const char*, 4> programSelect { "0", "1", "2", "3" };
    // In the order of dsp::LineTone.
    inline constexpr std::array<const char*, 8> lineTone { "Dial", "Ringback", "Busy", "Reorder", "Fax Calling", "Fax Answer", "Modem Answer", "2600 Hz" };
    inline constexpr std::array<const char*, 3> toneRegion { "North America", "United Kingdom", "Europe" };
    // UTF-8, in the order of telephony::Codec.
    inline constexpr std::array<const char*, 5> lineCodec { "Off", "\xce\xbc-law", "A-law", "G.726", "GSM" };
    // The sequencer's own tables, whose order is the choices' order.
    inline constexpr auto arpRateDivision = detail::namesOf (sequencer::kRates);
    inline constexpr auto arpPlayMode = detail::namesOf (sequencer::kPlayModes);
    // The signalling table's own order.
    inline constexpr auto signalling = detail::namesOf (velatone::signalling::kSystems);
    inline constexpr std::array<const char*, 2> pulseRate { "10 pps", "20 pps" };
    static_assert (lineTone.size() == dsp::kNumLineTones);
    static_assert (pulseRate.size() == signalling::kPulsesPerSecond.size());
} // namespace labels

namespace detail
{
    constexpr Spec real (const char* id, const char* name, float min, float max, float step, float def) { return { id, name, Kind::real, min, max, step, def }; }
    constexpr Spec integer (const char* id, const char* name, int min, int max, int def) { return { id, name, Kind::integer, (float) min, (float) max, 1.0f, (float) def }; }
    constexpr Spec toggle (const char* id, const char* name, bool def) { return { id, name, Kind::toggle, 0.0f, 1.0f, 1.0f, def ? 1.0f : 0.0f }; }
    constexpr Spec choice (const char* id, const char* name, std::span<const char* const> labels, int def)
    {
        return { id, name, Kind::choice, 0.0f, (float) labels.size() - 1.0f, 1.0f, (float) def, labels };
    }
    constexpr Spec since (int version, Spec row)
    {
        row.version = version;
        return row;
    }
} // namespace detail

/** Every parameter, in the order of the host's parameter list. Appending is the
    only change that keeps saved sessions and host automation meaning the same. */
inline constexpr std::array<Spec, 40> kTable { {
    detail::real (outputGain, "Output Gain", 0.0f, 2.0f, 0.01f, 0.8f),
    detail::choice (toneMode, "Tone Mode", labels::toneMode, 0),
    detail::real (toneDurationMs, "Tone Duration (ms)", 40.0f, 1000.0f, 1.0f, 200.0f),
    detail::real (attackMs, "Attack (ms)", 0.5f, 100.0f, 0.1f, 2.0f),
    detail::real (releaseMs, "Release (ms)", 1.0f, 1000.0f, 1.0f, 10.0f),
    detail::integer (baseMidiNote, "Base MIDI Note", 36, 84, 60),
    detail::toggle (phoneFilterOn, "Phone Filter", false),
    detail::real (phoneFilterMix, "Phone Filter Mix", 0.0f, 1.0f, 0.01f, 1.0f),
    detail::real (noiseAmount, "Noise Amount", 0.0f, 0.1f, 0.0005f, 0.0f),
    detail::real (saturationAmount, "Saturation Amount", 0.0f, 1.0f, 0.001f, 0.0f),
    detail::integer (bitDepthSteps, "Bit Depth", 8, 16, 16),
    detail::real (stereoWidthPct, "Stereo Width", 0.0f, 200.0f, 0.5f, 100.0f),
    detail::toggle (arpEnabled, "Arp Enabled", false),
    detail::real (arpTempoBpm, "Arp Tempo BPM", 60.0f, 240.0f, 0.01f, 120.0f),
    detail::choice (arpRateDivision, "Arp Rate Division", labels::arpRateDivision, 3), // "1/8"
    detail::integer (arpPatternSlot, "Arp Pattern Slot", 0, 7, 0),
    detail::integer (arpPatternLength, "Arp Pattern Length", 1, 16, 8),
    detail::choice (arpPlayMode, "Arp Play Mode", labels::arpPlayMode, 0),
    detail::toggle (arpSyncToHost, "Arp Sync To Host", true),
    detail::toggle (arpSyncReset, "Arp Sync Reset", true),
    detail::choice (arpRetrigMode, "Arp Retrigger Mode", labels::arpRetrigMode, 0),
    detail::toggle (arpLatch, "Arp Latch", false),
    detail::toggle (arpRecord, "Arp Record", false),
    detail::real (arpGatePct, "Arp Gate %", 1.0f, 100.0f, 0.1f, 60.0f),
    detail::integer (arpMidiChannel, "Arp MIDI Channel", 1, 16, 1),
    detail::choice (programSelect, "Program", labels::programSelect, 0),
    detail::real (swingPct, "Swing %", 0.0f, 100.0f, 0.1f, 0.0f),
    detail::real (intonationCents, "Intonation Cents", 0.0f, 25.0f, 0.1f, 0.0f),
    detail::toggle (dialToneOn, "Dial Tone", false),
    detail::real (phoneFilterHPFreq, "Phone Filter HP Freq", 20.0f, 1000.0f, 1.0f, 300.0f),
    detail::real (phoneFilterLPFreq, "Phone Filter LP Freq", 1000.0f, 8000.0f, 1.0f, 3400.0f),
    detail::real (phoneFilterBPFreq, "Phone Filter BP Freq", 500.0f, 4000.0f, 1.0f, 1850.0f),
    // How much louder the column tone is than the row tone, and how far each
    // tone lies from its nominal frequency: what a receiver's limits are tested with.
    detail::since (2, detail::real (twistDb, "Twist", -12.0f, 12.0f, 0.1f, 0.0f)),
    detail::since (2, detail::real (rowOffsetPct, "Row Offset", -5.0f, 5.0f, 0.01f, 0.0f)),
    detail::since (2, detail::real (columnOffsetPct, "Column Offset", -5.0f, 5.0f, 0.01f, 0.0f)),
    // Which call-progress tone the dial-tone switch plays, and whose.
    detail::since (3, detail::choice (lineTone, "Line Tone", labels::lineTone, 0)),
    detail::since (3, detail::choice (toneRegion, "Region", labels::toneRegion, 0)),
    // A speech codec after the bit depth, at the line's 8 kHz.
    detail::since (3, detail::choice (lineCodec, "Codec", labels::lineCodec, 0)),
    // What the sixteen keys send (see telephony/signalling_systems.h), and how
    // fast the pulse system dials.
    detail::since (4, detail::choice (signalling, "Signalling", labels::signalling, 0)),
    detail::since (4, detail::choice (pulseRate, "Pulse Rate", labels::pulseRate, 0)),
} };

inline constexpr int count = (int) kTable.size();

/** The row of `id`; an unknown ID fails to compile where it is used in a constant expression. */
constexpr const Spec& spec (std::string_view id)
{
    for (const auto& row : kTable)
        if (id == row.id)
            return row;
    throw "unknown parameter ID";
}

/** The position of `id` in the table (and in the host's parameter list), or -1
    for an ID that is not in the table (from a saved state or a user). */
constexpr int indexOf (std::string_view id) noexcept
{
    for (size_t i = 0; i < kTable.size(); ++i)
        if (id == kTable[i].id)
            return (int) i;
    return -1;
}

// Defaults, by type, read from the table.
namespace defaults
{
    inline constexpr float outputGain = spec (params::outputGain).def;
    inline constexpr int toneMode = (int) spec (params::toneMode).def;
    inline constexpr float toneDurationMs = spec (params::toneDurationMs).def;
    inline constexpr float attackMs = spec (params::attackMs).def;
    inline constexpr float releaseMs = spec (params::releaseMs).def;
    inline constexpr int baseMidiNote = (int) spec (params::baseMidiNote).def;
    inline constexpr bool phoneFilterOn = spec (params::phoneFilterOn).def > 0.5f;
    inline constexpr float phoneFilterMix = spec (params::phoneFilterMix).def;
    inline constexpr float noiseAmount = spec (params::noiseAmount).def;
    inline constexpr float saturationAmount = spec (params::saturationAmount).def;
    inline constexpr int bitDepthSteps = (int) spec (params::bitDepthSteps).def;
    inline constexpr float stereoWidthPct = spec (params::stereoWidthPct).def;
    inline constexpr bool arpEnabled = spec (params::arpEnabled).def > 0.5f;
    inline constexpr float arpTempoBpm = spec (params::arpTempoBpm).def;
    inline constexpr int arpRateDivision = (int) spec (params::arpRateDivision).def;
    inline constexpr int arpPatternSlot = (int) spec (params::arpPatternSlot).def;
    inline constexpr int arpPatternLength = (int) spec (params::arpPatternLength).def;
    inline constexpr int arpPlayMode = (int) spec (params::arpPlayMode).def;
    inline constexpr bool arpSyncToHost = spec (params::arpSyncToHost).def > 0.5f;
    inline constexpr bool arpSyncReset = spec (params::arpSyncReset).def > 0.5f;
    inline constexpr int arpRetrigMode = (int) spec (params::arpRetrigMode).def;
    inline constexpr bool arpLatch = spec (params::arpLatch).def > 0.5f;
    inline constexpr bool arpRecord = spec (params::arpRecord).def > 0.5f;
    inline constexpr float arpGatePct = spec (params::arpGatePct).def;
    inline constexpr int arpMidiChannel = (int) spec (params::arpMidiChannel).def;
    inline constexpr int programSelect = (int) spec (params::programSelect).def;
    inline constexpr float swingPct = spec (params::swingPct).def;
    inline constexpr float intonationCents = spec (params::intonationCents).def;
    inline constexpr bool dialToneOn = spec (params::dialToneOn).def > 0.5f;
    inline constexpr float phoneFilterHPFreq = spec (params::phoneFilterHPFreq).def;
    inline constexpr float phoneFilterLPFreq = spec (params::phoneFilterLPFreq).def;
    inline constexpr float phoneFilterBPFreq = spec (params::phoneFilterBPFreq).def;
    inline constexpr float twistDb = spec (params::twistDb).def;
    inline constexpr float rowOffsetPct = spec (params::rowOffsetPct).def;
    inline constexpr float columnOffsetPct = spec (params::columnOffsetPct).def;
} // namespace defaults
} // namespace velatone::params
