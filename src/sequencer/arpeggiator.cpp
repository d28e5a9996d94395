#include "arpeggiator.h"

#include <cmath>

namespace velatone::sequencer
{
namespace
{
    constexpr double kTransportJumpBeats = 0.5;
} // namespace

void Arpeggiator::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    clock.restart();
    lastNote = -1;
    heldKeys.fill (false);
    heldKeyCount = 0;
}

void Arpeggiator::reset() noexcept
{
    currentStep = -1;
    upcomingStep = -1;
    clock.restart();
    pingPongForward = true;
    lastNote = -1;
    publishedStepIndex.store (-1, std::memory_order_relaxed);
}

StepTiming Arpeggiator::timingOf (const Settings& settings, double bpm, double sampleRate) noexcept
{
    return { bpm, settings.beatsPerStep, settings.swingPct, settings.gatePct, sampleRate };
}

PassTiming Arpeggiator::firstPass (const Settings& settings, int numSteps, double sampleRate) noexcept
{
    return StepClock::pass (timingOf (settings, settings.tempoBpm, sampleRate), numSteps);
}

void Arpeggiator::keyPressed (int note) noexcept
{
    auto& held = heldKeys[(size_t) juce::jlimit (0, 127, note)];
    if (! held)
    {
        held = true;
        ++heldKeyCount;
    }
}

void Arpeggiator::keyReleased (int note) noexcept
{
    auto& held = heldKeys[(size_t) juce::jlimit (0, 127, note)];
    if (held)
    {
        held = false;
        heldKeyCount = std::max (0, heldKeyCount - 1);
    }
}

double Arpeggiator::followHost (juce::AudioPlayHead* playHead, const Settings& settings)
{
    auto bpm = settings.tempoBpm;
    if (! settings.syncToHost)
    {
        hostWasPlaying = false;
        return bpm;
    }

    if (playHead == nullptr)
        return bpm;

    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return bpm;

    if (const auto hostBpm = position->getBpm())
        if (*hostBpm > 0.0 && std::isfinite (*hostBpm))
            bpm = *hostBpm;

    const auto playing = position->getIsPlaying();

    if (settings.restartWithHost && playing)
    {
        const auto wasPlaying = hostWasPlaying;
        hostWasPlaying = true;

        if (const auto ppq = position->getPpqPosition())
        {
            const auto jumpedBack = *ppq < lastHostPpq - kTransportJumpBeats;
            lastHostPpq = *ppq;
            if (jumpedBack)
            {
                reset();
                return bpm;
            }
        }

        if (! wasPlaying)
            reset();
        return bpm;
    }

    hostWasPlaying = playing;
    return bpm;
}

int Arpeggiator::nextStepIndex (int numSteps, PlayMode mode)
{
    const auto previous = currentStep;

    switch (mode)
    {
        case PlayMode::Reverse: // the first pass after a reset starts on the last step
            return previous < 0 ? numSteps - 1 : (previous + numSteps - 1) % numSteps;

        case PlayMode::PingPong: // each end step plays twice at the turn
        {
            if (pingPongForward)
            {
                const auto up = previous + 1;
                pingPongForward = up < numSteps;
                return up < numSteps ? up : numSteps - 1;
            }
            pingPongForward = previous <= 0;
            return previous > 0 ? previous - 1 : 0;
        }

        case PlayMode::Random:
            return random.nextInt (numSteps);

        case PlayMode::Forward:
        default:
            return (previous + 1) % numSteps;
    }
}

void Arpeggiator::endNote (int sample, int channel, midi::EventList& events)
{
    if (lastNote < 0)
        return;

    events.push_back ({ sample, juce::MidiMessage::noteOff (channel, lastNote), true, -1 });
    lastNote = -1;
}

void Arpeggiator::process (const ArpSlot& slot, juce::AudioPlayHead* playHead, const Settings& settings, int numSamples, midi::EventList& events)
{
    const auto bpm = followHost (playHead, settings);
    const auto channel = settings.channel;

    if (! settings.enabled)
    {
        if (lastNote >= 0)
        {
            endNote (0, channel, events);
            clock.stepNow();
        }
        return;
    }

    const auto numSteps = slot.arpStepCount;
    if (numSteps <= 0)
        return;

    if (! settings.latch && heldKeyCount == 0)
    {
        endNote (0, channel, events);
        return;
    }

    const auto timing = timingOf (settings, bpm, sampleRate);

    auto pos = 0;
    while (pos < numSamples)
    {
        while (clock.stepDue())
        {
            // The step after this one is chosen now, so that a note followed by
            // a tie can be held into it.
            const auto index = upcomingStep >= 0 ? upcomingStep : nextStepIndex (numSteps, settings.playMode);
            currentStep = index;
            upcomingStep = nextStepIndex (numSteps, settings.playMode);
            const auto width = clock.beginStep (timing);

            const auto& step = slot.arpSteps[(size_t) juce::jlimit (0, numSteps - 1, index)];
            const auto& following = slot.arpSteps[(size_t) juce::jlimit (0, numSteps - 1, upcomingStep)];

            // A note that the next step ties holds until that step's first sample,
            // where the tie (handled before the note-offs of that sample) lengthens
            // it again; any other note lasts its gate.
            auto gateSamples = timing.gateSamples (width);
            if (following.isTie)
                gateSamples = (int) std::ceil (clock.samplesUntilNextStep()) + 1;

            if (step.isTie && lastNote >= 0)
            {
                // Carried out in sample order by the note scheduler: the held note's
                // note-off then becomes due gateSamples after this step's start.
                events.push_back ({ pos, juce::MidiMessage::noteOff (channel, lastNote), true, gateSamples });
            }
            else if (! step.isRest && step.keyIndex >= 0)
            {
                endNote (pos, channel, events);
                lastNote = settings.baseNote + step.keyIndex;
                events.push_back ({ pos, juce::MidiMessage::noteOn (channel, lastNote, step.velocity), true, gateSamples });
            }
            else
            {
                endNote (pos, channel, events);
            }
        }

        pos += clock.advance (numSamples - pos);
    }

    publishedStepIndex.store (currentStep, std::memory_order_relaxed);
}
} // namespace velatone::sequencer
