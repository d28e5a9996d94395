#pragma once

#include <juce_core/juce_core.h>

namespace velatone::dsp
{
/** A key's level: a straight rise to full level, held there while the key is
    down, and a straight fall to silence once it is released.

    The values are juce::ADSR's with no decay and full sustain, to the bit, down to
    its habit that new times (which the plug-in sets every block) restart a fall
    under way at the rate of a fall from full level. Unlike the framework's, it
    says when the level holds still, so that a held block is shaped once rather
    than sample by sample.
*/
class AttackReleaseEnvelope
{
public:
    /** The level while the key is held. */
    static constexpr float kFullLevel = 1.0f;

    /** Takes the sample rate; the rates follow it at once. */
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        updateRates();
        applyRates();
    }

    /** Sets the rise and fall times. A time of zero or less, or not a number, is instant. */
    void setTimes (float newAttackSeconds, float newReleaseSeconds) noexcept
    {
        // Called every block: the divisions only when a time changes.
        if (! (juce::exactlyEqual (newAttackSeconds, attackSeconds) && juce::exactlyEqual (newReleaseSeconds, releaseSeconds)))
        {
            attackSeconds = newAttackSeconds;
            releaseSeconds = newReleaseSeconds;
            updateRates();
        }
        applyRates();
    }

    void noteOn() noexcept
    {
        // From wherever the level is: a key struck again during its fall rises from there.
        if (attackRate > 0.0f)
        {
            stage = Stage::attack;
            return;
        }

        level = kFullLevel;
        stage = Stage::hold;
    }

    void noteOff() noexcept
    {
        if (stage == Stage::idle)
            return;

        if (! (releaseSeconds > 0.0f))
        {
            reset();
            return;
        }

        releaseRate = (float) (level / (releaseSeconds * sampleRate));
        stage = Stage::release;
    }

    /** Silent and idle at once. */
    void reset() noexcept
    {
        level = 0.0f;
        stage = Stage::idle;
    }

    bool isActive() const noexcept { return stage != Stage::idle; }

    /** Rising or falling: each sample has its own level. */
    bool isMoving() const noexcept { return stage == Stage::attack || stage == Stage::release; }

    /** Held: every sample reads kFullLevel until noteOff(). */
    bool isHolding() const noexcept { return stage == Stage::hold; }

    /** The level at the next sample. */
    float getNextSample() noexcept
    {
        switch (stage)
        {
            case Stage::idle:
                return 0.0f;

            case Stage::attack:
                level += attackRate;
                if (level >= kFullLevel)
                {
                    level = kFullLevel;
                    stage = Stage::hold;
                }
                break;

            case Stage::hold:
                level = kFullLevel;
                break;

            case Stage::release:
                level -= releaseRate;
                if (level <= 0.0f)
                    reset();
                break;
        }

        return level;
    }

    /** Accounts for one or more samples of a hold read as kFullLevel, not through getNextSample(). */
    void skipHeldSamples() noexcept { level = kFullLevel; }

private:
    enum class Stage
    {
        idle,
        attack,
        hold,
        release
    };

    static float rateOver (float seconds, double rate) noexcept
    {
        return seconds > 0.0f ? (float) (kFullLevel / (seconds * rate)) : -1.0f;
    }

    void updateRates() noexcept
    {
        attackRate = rateOver (attackSeconds, sampleRate);
        fullLevelReleaseRate = rateOver (releaseSeconds, sampleRate);
    }

    void applyRates() noexcept
    {
        releaseRate = fullLevelReleaseRate;

        if (stage == Stage::attack && attackRate <= 0.0f)
            stage = Stage::hold;
        else if (stage == Stage::release && releaseRate <= 0.0f)
            reset();
    }

    // The framework envelope's starting times and rate, until the voice sets its own.
    double sampleRate = 44100.0;
    float attackSeconds = 0.1f, releaseSeconds = 0.1f;
    float attackRate = rateOver (0.1f, 44100.0);
    float fullLevelReleaseRate = rateOver (0.1f, 44100.0);
    float releaseRate = fullLevelReleaseRate;

    Stage stage = Stage::idle;
    float level = 0.0f;
};
} // namespace velatone::dsp
