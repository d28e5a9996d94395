#include "dtmfvoice.h"

#include <algorithm>
#include <cmath>

namespace velatone
{
namespace
{
    constexpr float kMinEnvelopeSeconds = 0.0001f;
    constexpr double kMaxDetuneCents = 100.0;
    constexpr float kMinFrequencyHz = 20.0f;
    constexpr float kMaxFrequencyHz = 20000.0f;
    // Two sines summed must not exceed full scale.
    constexpr float kPairGain = DtmfVoice::kToneLevel;
    constexpr float kMaxTwistDb = 12.0f;
    constexpr float kMaxOffsetPct = 5.0f;

    /** Where on a rise the shaped level is half the held one, found by halving
        the interval: the shape rises steadily from 0 to its held level. */
    constexpr double halfLevelPoint() noexcept
    {
        const auto half = 0.5f * DtmfVoice::shapeEnvelope (dsp::AttackReleaseEnvelope::kFullLevel);
        double low = 0.0, high = 1.0;
        for (int i = 0; i < 40; ++i)
        {
            const auto middle = 0.5 * (low + high);
            (DtmfVoice::shapeEnvelope ((float) middle) < half ? low : high) = middle;
        }
        return 0.5 * (low + high);
    }
    constexpr double kHalfLevelPoint = halfLevelPoint();
    static_assert (kHalfLevelPoint > 0.13 && kHalfLevelPoint < 0.14, "1 - e^(-5x) is half of 1 - e^(-5) near x = 0.137");

    float soundWithin (float value, float limit) noexcept
    {
        return std::isnan (value) ? 0.0f : juce::jlimit (-limit, limit, value);
    }
} // namespace

bool DtmfVoice::canPlaySound (juce::SynthesiserSound* s)
{
    return s != nullptr && s == sound;
}

void DtmfVoice::prepare (const juce::dsp::ProcessSpec& spec)
{
    tone.prepare (spec.sampleRate);
    envelope.prepare (spec.sampleRate);
    pulses.prepare (spec.sampleRate);
    prepared = true;
}

void DtmfVoice::setEnvelopeTimes (float attackMs, float releaseMs)
{
    envelope.setTimes (std::max (attackMs * 0.001f, kMinEnvelopeSeconds),
                       std::max (releaseMs * 0.001f, kMinEnvelopeSeconds));
}

signalling::EnvelopeTimes DtmfVoice::receivedEnvelope (float attackMs, float releaseMs) noexcept
{
    return { std::max (attackMs * 0.001f, kMinEnvelopeSeconds) * 1000.0, std::max (releaseMs * 0.001f, kMinEnvelopeSeconds) * 1000.0, kHalfLevelPoint };
}

float DtmfVoice::drawDetuneCents()
{
    const auto range = intonationCents;
    if (! std::isfinite (range) || range <= 0.0f)
        return 0.0f;

    // Sign first, then magnitude: both tones of the note share the one draw.
    const auto sign = detuneRandom.nextBool() ? 1.0f : -1.0f;
    return sign * detuneRandom.nextFloat() * range;
}

DtmfVoice::ToneShape DtmfVoice::shapeFor (float twistDb, float rowOffsetPct, float columnOffsetPct) noexcept
{
    // No twist and no offsets leave every factor at exactly 1: the nominal pair, to the bit.
    ToneShape s;
    if (const auto twist = soundWithin (twistDb, kMaxTwistDb); ! juce::exactlyEqual (twist, 0.0f))
    {
        // The louder tone rises as the quieter one falls, and the pair's peak stays
        // where it was: no twist can clip what the nominal pair does not.
        const auto ratio = juce::Decibels::decibelsToGain (twist);
        s.lowGain = 2.0f / (1.0f + ratio);
        s.highGain = 2.0f * ratio / (1.0f + ratio);
    }
    s.lowRatio = 1.0 + soundWithin (rowOffsetPct, kMaxOffsetPct) / 100.0;
    s.highRatio = 1.0 + soundWithin (columnOffsetPct, kMaxOffsetPct) / 100.0;
    return s;
}

bool DtmfVoice::setFrequenciesForNote (int midiNoteNumber)
{
    const auto& signal = signalling::signalOf (signallingSystem, midiNoteNumber - baseMidiNote);
    notePlaysPulses = signal.isPulses();
    if (! signal.sounds())
        return false;

    if (notePlaysPulses)
    {
        pulses.start (signal.pulses, pulseTiming);
        return true;
    }

    if (signal.isSingleTone())
    {
        noteShape.lowGain = 0.5f * (noteShape.lowGain + noteShape.highGain);
        noteShape.highGain = 0.0f;
    }

    const auto cents = juce::jlimit (-kMaxDetuneCents, kMaxDetuneCents, (double) drawDetuneCents());
    const auto ratio = std::pow (2.0, cents / 1200.0);
    const auto low = (float) (signal.lowHz * noteShape.lowRatio * ratio);
    const auto high = signal.isPair() ? (float) (signal.highHz * noteShape.highRatio * ratio) : low;

    if (! std::isfinite (low) || ! std::isfinite (high) || low <= 0.0f || high <= 0.0f)
        return false;

    tone.setFrequencies (juce::jlimit (kMinFrequencyHz, kMaxFrequencyHz, low),
                         juce::jlimit (kMinFrequencyHz, kMaxFrequencyHz, high));
    tone.reset();
    return true;
}

void DtmfVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    noteShape = shape;
    if (! prepared || ! setFrequenciesForNote (midiNoteNumber))
    {
        clearCurrentNote();
        return;
    }

    level = juce::jlimit (0.0f, 1.0f, velocity);
    if (! notePlaysPulses)
        envelope.noteOn();
}

void DtmfVoice::stopNote (float, bool allowTailOff)
{
    if (notePlaysPulses)
    {
        // A released key's train runs on to its end, as a dial runs back by itself.
        if (allowTailOff && pulses.isActive())
            return;
        pulses.stop();
        clearCurrentNote();
        return;
    }

    if (allowTailOff)
    {
        if (envelope.isActive())
            envelope.noteOff();
        else
            clearCurrentNote();
        return;
    }

    envelope.reset();
    clearCurrentNote();
}

void DtmfVoice::addTone (float* left, float* right, int sample, float shapedEnvelope) noexcept
{
    const auto out = tone.next (noteShape.lowGain, noteShape.highGain) * kPairGain * shapedEnvelope * level;
    left[sample] += out;
    if (right != nullptr)
        right[sample] += out;
}

void DtmfVoice::renderPulses (float* left, float* right, int startSample, int numSamples) noexcept
{
    const auto end = startSample + numSamples;
    for (auto i = startSample; i < end && pulses.isActive(); ++i)
    {
        const auto out = pulses.next() * level;
        left[i] += out;
        if (right != nullptr)
            right[i] += out;
    }
    if (! pulses.isActive())
        clearCurrentNote();
}

void DtmfVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (! isSounding())
        return;

    if (buffer.getNumChannels() < 1)
        return;

    buffer.setNotClear();
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1) : nullptr;
    if (notePlaysPulses)
        return renderPulses (left, right, startSample, numSamples);

    const auto end = startSample + numSamples;
    auto i = startSample;

    // Rising or falling, the level is shaped anew at every sample. A fall that
    // reaches silence ends the note here: the rest of the block would only add
    // zeros.
    for (; i < end && envelope.isMoving(); ++i)
        addTone (left, right, i, shapeEnvelope (envelope.getNextSample()));

    // Held, the level stands still until the key is released, which the
    // synthesiser does only between blocks: one shape serves the rest of it.
    if (i < end && envelope.isHolding())
    {
        const auto held = shapeEnvelope (dsp::AttackReleaseEnvelope::kFullLevel);

        // A loop for each layout, so that neither asks about the second channel at every sample.
        if (right != nullptr)
        {
            for (; i < end; ++i)
                addTone (left, right, i, held);
        }
        else
        {
            for (; i < end; ++i)
                addTone (left, nullptr, i, held);
        }
        envelope.skipHeldSamples();
    }

    if (! envelope.isActive())
        clearCurrentNote();
}

//==============================================================================
juce::SynthesiserVoice* DtmfSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel, int midiNoteNumber) const
{
    if (voices.size() > (int) kMaxStealCandidates)
        return Synthesiser::findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

    juce::SynthesiserVoice* low = nullptr; // lowest held note (not released)
    juce::SynthesiserVoice* top = nullptr; // highest held note (not released)
    size_t count = 0;

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;

        candidates[count++] = voice;

        if (! voice->isPlayingButReleased())
        {
            const auto note = voice->getCurrentlyPlayingNote();
            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    if (count == 0)
        return nullptr;

    const auto begin = candidates.begin();
    const auto end = begin + (std::ptrdiff_t) count;
    std::sort (begin, end, [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b)
               { return a->wasStartedBefore (*b); });

    // With one held note there is nothing to protect above it.
    if (top == low)
        top = nullptr;

    auto unprotected = [low, top] (const juce::SynthesiserVoice* v)
    { return v != low && v != top; };

    for (auto it = begin; it != end; ++it)
        if ((*it)->getCurrentlyPlayingNote() == midiNoteNumber)
            return *it;
    for (auto it = begin; it != end; ++it)
        if (unprotected (*it) && (*it)->isPlayingButReleased())
            return *it;
    for (auto it = begin; it != end; ++it)
        if (unprotected (*it) && ! (*it)->isKeyDown())
            return *it;
    for (auto it = begin; it != end; ++it)
        if (unprotected (*it))
            return *it;

    return top != nullptr ? top : low;
}

} // namespace velatone
