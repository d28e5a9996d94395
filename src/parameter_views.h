#pragma once

#include "dsp/call_progress_tones.h"
#include "midi/note_scheduler.h"
#include "parameters.h"
#include "sequencer/arpeggiator.h"
#include "telephony/codec.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <type_traits>
#include <utility>

// The audio thread's view of the parameters: for every parameter a typed
// reference to the plain value that the tree keeps at one address for its whole
// life (a state restore changes the value there, never the address), grouped by
// the part of the instrument that reads it. Bound once, by ID, when the
// processor is built; after that nothing looks a parameter up by name.

namespace velatone::params
{
namespace detail
{
    /** A value a host or a broken state left behind may be anything; only a finite
        one in int range truncates safely. */
    inline bool truncatesSafely (float value) noexcept { return value > -1.0e9f && value < 1.0e9f; }
} // namespace detail

/** One parameter's atomic plain value, as the tree keeps it. */
class PlainValue
{
public:
    PlainValue (juce::AudioProcessorValueTreeState& tree, const Spec& row)
        : value (*tree.getRawParameterValue (row.id))
        , spec (row)
    {
    }

    float plain() const noexcept { return value.load (std::memory_order_relaxed); }

    /** Sets the value the sound follows at once, without telling the host: only
        the message thread may do that. */
    void setPlain (float newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

    const Spec& row() const noexcept { return spec; }
    /** The position in the table, and so in the host's parameter list. */
    int index() const noexcept { return (int) (&spec - kTable.data()); }

private:
    std::atomic<float>& value;
    const Spec& spec;
};

/** A parameter's plain value read and written as `T`. */
template <typename T>
class View : public PlainValue
{
public:
    using PlainValue::PlainValue;

    /** A real as it stands (repairs deal with values out of range); a toggle is on
        above one half; an integer or a choice is the value truncated toward zero
        and kept in the parameter's range, or its default when it is no number. */
    T get() const noexcept
    {
        const auto v = plain();
        if constexpr (std::is_same_v<T, float>)
            return v;
        else if constexpr (std::is_same_v<T, bool>)
            return v > 0.5f;
        else
            return static_cast<T> (detail::truncatesSafely (v) ? juce::jlimit ((int) row().min, (int) row().max, (int) v)
                                                               : (int) row().def);
    }

    void set (T newValue) noexcept { setPlain (static_cast<float> (newValue)); }
};

/** The plain value of each row's parameter (`rows[i].paramId`), in the rows' order. */
template <typename Row, size_t size>
std::array<PlainValue, size> bindEach (juce::AudioProcessorValueTreeState& tree, const std::array<Row, size>& rows)
{
    return [&]<size_t... i> (std::index_sequence<i...>)
    {
        return std::array<PlainValue, size> { PlainValue { tree, spec (rows[i].paramId) }... };
    }
    (std::make_index_sequence<size> {});
}

/** The view type that suits a kind of parameter. */
template <typename T>
constexpr bool suits (Kind kind)
{
    if constexpr (std::is_same_v<T, float>)
        return kind == Kind::real;
    else if constexpr (std::is_same_v<T, bool>)
        return kind == Kind::toggle;
    else if constexpr (std::is_enum_v<T>)
        return kind == Kind::choice;
    else
        return kind == Kind::integer || kind == Kind::choice;
}

/** Binds the view of `id`; a view of the wrong type fails to compile. */
template <typename T, const char* const& id>
View<T> bind (juce::AudioProcessorValueTreeState& tree)
{
    static_assert (suits<T> (spec (id).kind), "the view's type does not fit the parameter's kind");
    return { tree, spec (id) };
}

//==============================================================================
/** What the voices and the note scheduler read. */
struct ToneViews
{
    explicit ToneViews (juce::AudioProcessorValueTreeState& t)
        : mode (bind<ToneMode, toneMode> (t))
        , durationMs (bind<float, toneDurationMs> (t))
        , attackMs (bind<float, params::attackMs> (t))
        , releaseMs (bind<float, params::releaseMs> (t))
        , intonationCents (bind<float, params::intonationCents> (t))
        , baseNote (bind<int, baseMidiNote> (t))
        , channel (bind<int, arpMidiChannel> (t))
        , twistDb (bind<float, params::twistDb> (t))
        , rowOffsetPct (bind<float, params::rowOffsetPct> (t))
        , columnOffsetPct (bind<float, params::columnOffsetPct> (t))
        , signalling (bind<velatone::signalling::System, params::signalling> (t))
        , pulseRate (bind<int, params::pulseRate> (t))
        , pulseRegion (bind<dsp::Region, toneRegion> (t))
    {
    }

    View<ToneMode> mode;
    View<float> durationMs, attackMs, releaseMs, intonationCents;
    View<int> baseNote, channel;
    View<float> twistDb, rowOffsetPct, columnOffsetPct;
    View<velatone::signalling::System> signalling;
    View<int> pulseRate;
    // The Region parameter, whose break ratio pulse dialling takes.
    View<dsp::Region> pulseRegion;

    signalling::PulseTiming pulseTiming() const noexcept { return signalling::pulseTimingFor (pulseRegion.get(), pulseRate.get()); }
};

/** What the dial tone and the line chain read. */
struct LineViews
{
    explicit LineViews (juce::AudioProcessorValueTreeState& t)
        : outputGain (bind<float, params::outputGain> (t))
        , filterOn (bind<bool, phoneFilterOn> (t))
        , filterMix (bind<float, phoneFilterMix> (t))
        , noise (bind<float, noiseAmount> (t))
        , saturation (bind<float, saturationAmount> (t))
        , bitDepth (bind<int, bitDepthSteps> (t))
        , width (bind<float, stereoWidthPct> (t))
        , highPassHz (bind<float, phoneFilterHPFreq> (t))
        , lowPassHz (bind<float, phoneFilterLPFreq> (t))
        , bandPassHz (bind<float, phoneFilterBPFreq> (t))
        , dialTone (bind<bool, dialToneOn> (t))
        , lineTone (bind<dsp::LineTone, params::lineTone> (t))
        , region (bind<dsp::Region, toneRegion> (t))
        , codec (bind<telephony::Codec, lineCodec> (t))
    {
    }

    View<float> outputGain;
    View<bool> filterOn;
    View<float> filterMix, noise, saturation;
    View<int> bitDepth;
    View<float> width, highPassHz, lowPassHz, bandPassHz;
    View<bool> dialTone;
    View<dsp::LineTone> lineTone;
    View<dsp::Region> region;
    View<telephony::Codec> codec;
};

/** What the pattern store and the arpeggiator read. */
struct SequencerViews
{
    enum class Retrigger
    {
        none,
        keyDown
    };

    explicit SequencerViews (juce::AudioProcessorValueTreeState& t)
        : enabled (bind<bool, arpEnabled> (t))
        , tempoBpm (bind<float, arpTempoBpm> (t))
        , rate (bind<int, arpRateDivision> (t))
        , slot (bind<int, arpPatternSlot> (t))
        , length (bind<int, arpPatternLength> (t))
        , playMode (bind<sequencer::PlayMode, arpPlayMode> (t))
        , syncToHost (bind<bool, arpSyncToHost> (t))
        , syncReset (bind<bool, arpSyncReset> (t))
        , retrigger (bind<Retrigger, arpRetrigMode> (t))
        , latch (bind<bool, arpLatch> (t))
        , record (bind<bool, arpRecord> (t))
        , gatePct (bind<float, arpGatePct> (t))
        , swingPct (bind<float, params::swingPct> (t))
    {
    }

    View<bool> enabled;
    View<float> tempoBpm;
    View<int> rate, slot, length;
    View<sequencer::PlayMode> playMode;
    View<bool> syncToHost, syncReset;
    View<Retrigger> retrigger;
    View<bool> latch, record;
    View<float> gatePct, swingPct;
};

/** Every group, bound together. */
struct Views
{
    explicit Views (juce::AudioProcessorValueTreeState& t)
        : tone (t)
        , line (t)
        , sequencer (t)
        , program (bind<int, programSelect> (t))
    {
    }

    ToneViews tone;
    LineViews line;
    SequencerViews sequencer;
    View<int> program;
};
} // namespace velatone::params
