#pragma once

#include "midi/event_list.h"
#include "sequencer/patterns.h"
#include "sequencer/play_modes.h"
#include "sequencer/step_clock.h"

#include <array>
#include <atomic>

namespace velatone::sequencer
{
/** The sequencer: plays a pattern slot step by step into the block's event
    list, at a tempo of its own or the host's, with swing and a gate, its steps
    counted out by a StepClock.

    Everything but stepIndex() belongs to the audio thread.
*/
class Arpeggiator
{
public:
    /** What the block's parameters say, read once per block. */
    struct Settings
    {
        bool enabled = false;
        bool latch = true; // off: the pattern plays only while a key is held
        PlayMode playMode = PlayMode::Forward;
        double tempoBpm = 120.0;
        double beatsPerStep = 0.25;
        float swingPct = 0.0f; // every second step later by half this share of a step
        float gatePct = 100.0f;
        bool syncToHost = false;      // the host's tempo instead of tempoBpm
        bool restartWithHost = false; // start over when the host starts or jumps back
        int channel = 1;
        int baseNote = 60;
    };

    /** `randomSource` chooses the steps of the Random play mode. */
    explicit Arpeggiator (juce::Random& randomSource) noexcept
        : random (randomSource)
    {
    }

    /** Restarts the timing and forgets the held keys, keeping the place in the pattern. */
    void prepare (double sampleRate) noexcept;
    /** Starts the pattern over from its first step. */
    void reset() noexcept;

    /** Appends the steps of `slot` that fall into the next `numSamples` samples to
        `events`, as sequencer events; when disabled, only ends the note it played. */
    void process (const ArpSlot& slot, juce::AudioPlayHead* playHead, const Settings& settings, int numSamples, midi::EventList& events);

    /** A played key, for the latch: without it the pattern plays only while a key is held. */
    void keyPressed (int note) noexcept;
    void keyReleased (int note) noexcept;

    /** Any thread: the step chosen last, -1 before the first. */
    int stepIndex() const noexcept { return publishedStepIndex.load (std::memory_order_relaxed); }

    /** Where the steps of the first pass over `numSteps` steps fall once the
        pattern starts over, at the settings' own tempo: what process() plays. */
    static PassTiming firstPass (const Settings& settings, int numSteps, double sampleRate) noexcept;

private:
    static StepTiming timingOf (const Settings& settings, double bpm, double sampleRate) noexcept;
    double followHost (juce::AudioPlayHead* playHead, const Settings& settings);
    int nextStepIndex (int numSteps, PlayMode mode);
    void endNote (int sample, int channel, midi::EventList& events);

    juce::Random& random;
    double sampleRate = 44100.0;

    int currentStep = -1;
    int upcomingStep = -1;
    bool pingPongForward = true;
    StepClock clock;
    int lastNote = -1;
    std::atomic<int> publishedStepIndex { -1 };

    int heldKeyCount = 0;
    std::array<bool, 128> heldKeys {};

    bool hostWasPlaying = false;
    double lastHostPpq = 0.0;
};
} // namespace velatone::sequencer
