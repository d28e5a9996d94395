#pragma once

#include "dsp/attack_release_envelope.h"
#include "dsp/sine_pair_oscillator.h"
#include "dtmf_keys.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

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
/** A voice that sounds one DTMF key: the key's row and column sines, shaped by an
    attack/release envelope, optionally detuned at random for each note.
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
        nominal one. The default is the nominal pair. */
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

    bool isEnvelopeActive() const noexcept { return envelope.isActive(); }

    /** 1 - e^(-5x) for x in 0..1, through the order-4 Pade approximation of e^t. */
    static float shapeEnvelope (float x) noexcept;

private:
    bool setFrequenciesForNote (int midiNoteNumber);
    float drawDetuneCents();

    void addTone (float* left, float* right, int sample, float shapedEnvelope) noexcept;

    dsp::SinePairOscillator tone;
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
