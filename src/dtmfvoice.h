#pragma once

#include "dsp/attack_release_envelope.h"
#include "dsp/loop_pulses.h"
#include "dsp/sine_pair_oscillator.h"
#include "dtmf_keys.h"
#include "telephony/signalling_systems.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>

namespace velatone
{
//==============================================================================
/** The one sound every DTMF voice plays: it answers to every note and channel. */
class DtmfSound : public juce::SynthesiserSound
{
public:
    ~DtmfSound() override = default;
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

//==============================================================================
/** A voice that sounds one key of the chosen signalling system: a pair of
    sines (DTMF's row and column tones, or two of an MF system's six) or one
    sine, shaped by an attack/release envelope and optionally detuned at random
    for each note; or, for pulse dialling, the line's clicks of the key's digit,
    which play to the end of their train whenever the key is released, as a
    dial runs back by itself once let go.
*/
class DtmfVoice : public juce::SynthesiserVoice
{
public:
    DtmfVoice() = default;
    ~DtmfVoice() override = default;

    bool canPlaySound (juce::SynthesiserSound* s) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void setEnvelopeTimes (float attackMs, float releaseMs);

    void setSound (DtmfSound* s) noexcept { sound = s; }
    void setBaseMidiNote (int note) noexcept { baseMidiNote = note; }
    /** How a new note's two tones differ from the nominal pair: each tone's gain
        (1 is the usual level) and each tone's frequency as a multiple of its
        nominal one. The default is the nominal pair. The low tone is the
        pair's lower one (DTMF's row tone), the high tone its higher one. A
        signal of one tone plays at the mean of the two gains (so a twist
        leaves it at its usual level) and moves with the low tone's ratio;
        pulses take neither. */
    struct ToneShape
    {
        float lowGain = 1.0f;
        float highGain = 1.0f;
        double lowRatio = 1.0;
        double highRatio = 1.0;
    };

    /** The peak of each tone of a note at full velocity and usual gain. */
    static constexpr float kToneLevel = 0.5f;

    /** The shape for a twist (the column tone this many dB louder than the row
        tone, the pair's peak unchanged) and frequency offsets in percent;
        values out of range or not numbers count as the nearest sound value. */
    static ToneShape shapeFor (float twistDb, float rowOffsetPct, float columnOffsetPct) noexcept;

    /** The shape of the notes that start from now on. */
    void setToneShape (const ToneShape& s) noexcept { shape = s; }

    /** The widest random detuning of a new note, in cents either way; 0 plays it in tune. */
    void setIntonationCents (float range) noexcept { intonationCents = range; }

    /** Makes the detuning reproducible; the plug-in keeps its clock seed. */
    void setRandomSeed (juce::int64 seed) noexcept { detuneRandom.setSeed (seed); }

    /** The system, and the pulse timing, of the notes that start from now on. */
    void setSignalling (signalling::System system, const signalling::PulseTiming& timing) noexcept
    {
        signallingSystem = system;
        pulseTiming = timing;
    }

    /** True while the voice makes a sound: its envelope is open, or its pulse train runs. */
    bool isSounding() const noexcept { return envelope.isActive() || pulses.isActive(); }

    /** 1 - e^(-5x) for x in 0..1, through the order-4 Pade approximation of e^t. */
    static constexpr float shapeEnvelope (float x) noexcept
    {
        const auto t = -5.0f * std::clamp (x, 0.0f, 1.0f);
        const auto p = (((t + 20.0f) * t + 180.0f) * t + 840.0f) * t + 1680.0f;
        const auto q = (((t - 20.0f) * t + 180.0f) * t - 840.0f) * t + 1680.0f;
        return 1.0f - p / q;
    }

    /** The envelope that setEnvelopeTimes (attackMs, releaseMs) gives, as a
        receiver reads a tone through it (see signalling::EnvelopeTimes). */
    static signalling::EnvelopeTimes receivedEnvelope (float attackMs, float releaseMs) noexcept;

private:
    bool setFrequenciesForNote (int midiNoteNumber);
    float drawDetuneCents();

    void addTone (float* left, float* right, int sample, float shapedEnvelope) noexcept;
    void renderPulses (float* left, float* right, int startSample, int numSamples) noexcept;

    dsp::SinePairOscillator tone;
    dsp::LoopPulses pulses;
    signalling::System signallingSystem = signalling::System::dtmf;
    signalling::PulseTiming pulseTiming;
    bool notePlaysPulses = false;
    dsp::AttackReleaseEnvelope envelope;
    int baseMidiNote = 60;
    float level = 1.0f;
    bool prepared = false;
    float intonationCents = 0.0f;
    ToneShape shape, noteShape;
    juce::Random detuneRandom;
    DtmfSound* sound = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DtmfVoice)
};

//==============================================================================
/** juce::Synthesiser with its voice-stealing rules, minus the allocation: the
    framework's version frees and regrows its candidate list on every steal,
    which must not happen on the audio thread. Same heuristics: reuse the voice
    already on the note, else the oldest released voice, else the oldest voice
    without a key down, else the oldest unprotected one, protecting the lowest
    and highest held notes.
*/
class DtmfSynthesiser : public juce::Synthesiser
{
protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel, int midiNoteNumber) const override;

private:
    static constexpr size_t kMaxStealCandidates = 64;
    mutable std::array<juce::SynthesiserVoice*, kMaxStealCandidates> candidates {};
};

} // namespace velatone
