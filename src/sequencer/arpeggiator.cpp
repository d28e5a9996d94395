#include "arpeggiator.h"

#include <cmath>

namespace velatone::sequencer
{
namespace
{
    constexpr double kTransportJumpBeats = 0.5;
    constexpr double kSecondsPerMinute = 60.0;
} // namespace

void Arpeggiator::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    samplesUntilNextStep = 0.0;
    stepCounter = 0;
    lastNote = -1;
    heldKeys.fill (false);
    heldKeyCount = 0;
}

void Arpeggiator::reset() noexcept
{
    currentStep = -1;
    upcomingStep = -1;
    samplesUntilNextStep = 0.0;
    stepCounter = 0;
    pingPongForward = true;
    lastNote = -1;
    publishedStepIndex.store (-1, std::memory_order_relaxed);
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
            samplesUntilNextStep = 0.0;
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

    const auto samplesPerStep = std::max (1.0, kSecondsPerMinute / std::max (bpm, 1.0) * settings.beatsPerStep * sampleRate);
    auto swing = juce::jlimit (0.0, 1.0, (double) settings.swingPct / 100.0);
    auto gateFraction = juce::jlimit (0.0, 100.0, (double) settings.gatePct) * 0.01;
    if (! std::isfinite (swing))
        swing = 0.0;
    if (! std::isfinite (gateFraction))
        gateFraction = 1.0;

    auto pos = 0;
    while (pos < numSamples)
    {
        while (samplesUntilNextStep <= 0.0)
        {
            // The step after this one is chosen now, so that a note followed by
            // a tie can be held into it.
            const auto index = upcomingStep >= 0 ? upcomingStep : nextStepIndex (numSteps, settings.playMode);
            currentStep = index;
            upcomingStep = nextStepIndex (numSteps, settings.playMode);

            auto width = samplesPerStep;
            if (swing > 0.0)
                width = samplesPerStep * ((stepCounter % 2) != 0 ? 1.0 + swing / 2.0 : 1.0 - swing / 2.0);

            const auto& step = slot.arpSteps[(size_t) juce::jlimit (0, numSteps - 1, index)];
            const auto& following = slot.arpSteps[(size_t) juce::jlimit (0, numSteps - 1, upcomingStep)];

            // A note that the next step ties holds until that step's first sample,
            // where the tie (handled before the note-offs of that sample) lengthens
            // it again; any other note lasts its gate.
            auto gateSamples = std::max (1, (int) std::round (width * gateFraction));
            if (following.isTie)
                gateSamples = (int) std::ceil (samplesUntilNextStep + width) + 1;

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

            ++stepCounter;
            samplesUntilNextStep += width;
        }

        const auto advance = std::min ((int) std::ceil (samplesUntilNextStep), numSamples - pos);
        samplesUntilNextStep -= advance;
        pos += advance;
    }

    publishedStepIndex.store (currentStep, std::memory_order_relaxed);
}
} // namespace velatone::sequencer
