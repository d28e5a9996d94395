/*
 * Turns the active slot's steps into timed note events for each audio block, following the host's
 * tempo and transport when asked. prepareArpTiming settles the tempo and restarts the pattern when
 * the host starts or jumps back; it has to run before processArpeggiator for a restart to count in
 * the same block. processArpeggiator walks through the block from step to step and adds note-ons
 * and note-offs to the event list. The step indices, the samples left until the next step and the
 * sounding note carry over from block to block.
 */
#include "processor.h"
#include "sequencer/rates.h"

#include "processor_reading.h"

#include <cmath>

namespace velatone
{
using detail::readFloat;
using detail::readInt;
using detail::readSwitch;

namespace
{
    constexpr double kTransportJumpBeats = 0.5;
} // namespace

// bpm comes in with the caller's tempo and is replaced only by a finite host tempo above zero.
void Processor::prepareArpTiming (double& bpm)
{
    if (! readSwitch (cachedParams.arpSyncToHost, params::defaults::arpSyncToHost))
    {
        // Forgotten here, so that turning sync on while the host plays counts as a start.
        hostWasPlaying = false;
        return;
    }

    auto* hostPlayHead = getPlayHead();
    if (hostPlayHead == nullptr)
        return;

    const auto position = hostPlayHead->getPosition();
    if (! position.hasValue())
        return;

    if (const auto hostBpm = position->getBpm())
        if (*hostBpm > 0.0 && std::isfinite (*hostBpm))
            bpm = *hostBpm;

    const auto playing = position->getIsPlaying();

    if (readSwitch (cachedParams.arpSyncReset, params::defaults::arpSyncReset) && playing)
    {
        const auto wasPlaying = hostWasPlaying;
        hostWasPlaying = true;

        if (const auto ppq = position->getPpqPosition())
        {
            // With the last position at 8.0 beats, 4.0 is a jump and restarts the pattern, while
            // 7.8 is within the tolerance.
            const auto jumpedBack = *ppq < lastHostPpq - kTransportJumpBeats;
            lastHostPpq = *ppq;
            if (jumpedBack)
            {
                resetArpPosition();
                return;
            }
        }

        if (! wasPlaying)
            resetArpPosition();
        return;
    }

    hostWasPlaying = playing;
}

double Processor::rateDivisionFactor() const noexcept
{
    if (cachedParams.arpRateDivision == nullptr)
        return sequencer::rateAt (params::defaults::arpRateDivision).beatsPerStep;

    return sequencer::rateAt (readInt (cachedParams.arpRateDivision, params::defaults::arpRateDivision)).beatsPerStep;
}

void Processor::releaseArpNoteIfDisabled()
{
    if (readSwitch (cachedParams.arpEnabled, params::defaults::arpEnabled) || lastArpNote < 0)
        return;

    events.push_back ({ 0, juce::MidiMessage::noteOff (midiChannel(), lastArpNote), true, -1 });
    lastArpNote = -1;
    // Turned on again, the arpeggiator plays at once instead of waiting out the old step.
    samplesUntilNextStep = 0.0;
}

void Processor::resetArpPosition()
{
    // -1 means that no step has played yet, so the play mode picks its own first step.
    arpStepIndex = -1;
    upcomingArpStepIndex = -1;
    samplesUntilNextStep = 0.0;
    arpStepCounter = 0;
    arpForward = true;
    lastArpNote = -1;
    publishedArpStepIndex.store (-1, std::memory_order_relaxed);
}

int Processor::getArpStepIndex() const
{
    return publishedArpStepIndex.load (std::memory_order_relaxed);
}

int Processor::nextArpStepIndex (int numSteps)
{
    const auto previous = arpStepIndex;
    const auto mode = juce::jlimit (0, 3, readInt (cachedParams.arpPlayMode, params::defaults::arpPlayMode));

    switch (mode)
    {
        case 1: // Reverse: the first pass after a reset starts on the last step
            return previous < 0 ? numSteps - 1 : (previous + numSteps - 1) % numSteps;

        case 2: // PingPong: each end step plays twice at the turn
        {
            if (arpForward)
            {
                const auto up = previous + 1;
                arpForward = up < numSteps;
                return up < numSteps ? up : numSteps - 1;
            }
            // With three steps the order is 0, 1, 2, 2, 1, 0, 0, 1: standing on step 0 turns the
            // direction and returns 0 again.
            arpForward = previous <= 0;
            return previous > 0 ? previous - 1 : 0;
        }

        case 3: // Random
            return random.nextInt (numSteps);

        default: // Forward
            return (previous + 1) % numSteps;
    }
}

void Processor::processArpeggiator (EventList& eventList, int numSamples, double samplesPerStep)
{
    if (! readSwitch (cachedParams.arpEnabled, params::defaults::arpEnabled))
        return;

    const auto& slot = patternStore.playing (activeSlot.load (std::memory_order_relaxed));
    const auto numSteps = slot.arpStepCount;
    // An empty pattern has to stop here, since nextArpStepIndex divides by the number of steps.
    if (numSteps <= 0)
        return;

    const auto channel = midiChannel();

    // With latch off and no key held, the note ends and the step clock stands still, so the next
    // key resumes the pattern where it stopped.
    if (cachedParams.arpLatch != nullptr && ! readSwitch (cachedParams.arpLatch, false) && heldNoteCount == 0)
    {
        if (lastArpNote >= 0)
        {
            eventList.push_back ({ 0, juce::MidiMessage::noteOff (channel, lastArpNote), true, -1 });
            lastArpNote = -1;
        }
        return;
    }

    auto swing = juce::jlimit (0.0, 1.0, (double) readFloat (cachedParams.swingPct, params::defaults::swingPct) / 100.0);
    auto gateFraction = juce::jlimit (0.0, 100.0, (double) readFloat (cachedParams.arpGatePct, 100.0f)) * 0.01;
    // jlimit lets NaN through, so it is caught here.
    if (! std::isfinite (swing))
        swing = 0.0;
    if (! std::isfinite (gateFraction))
        gateFraction = 1.0;
    const auto base = baseNote();

    auto pos = 0;
    while (pos < numSamples)
    {
        // samplesPerStep has to be above zero, or this loop would never end.
        while (samplesUntilNextStep <= 0.0)
        {
            // The step after this one is chosen now, so that a note followed by
            // a tie can be held into it.
            const auto index = upcomingArpStepIndex >= 0 ? upcomingArpStepIndex : nextArpStepIndex (numSteps);
            // Set before the next call, which counts on from arpStepIndex.
            arpStepIndex = index;
            upcomingArpStepIndex = nextArpStepIndex (numSteps);

            auto width = samplesPerStep;
            // At 50 % swing and 1000 samples per step, the widths alternate between 750 and 1250,
            // so a pair still lasts 2000.
            if (swing > 0.0)
                width = samplesPerStep * ((arpStepCounter % 2) != 0 ? 1.0 + swing / 2.0 : 1.0 - swing / 2.0);

            // Limited because the index may have been chosen while the pattern was longer: index 7
            // in a pattern of four reads step 3.
            const auto& step = slot.arpSteps[(size_t) juce::jlimit (0, numSteps - 1, index)];
            const auto& following = slot.arpSteps[(size_t) juce::jlimit (0, numSteps - 1, upcomingArpStepIndex)];

            // A note that the next step ties holds until that step's first sample,
            // where the tie (handled before the note-offs of that sample) lengthens
            // it again; any other note lasts its gate.
            auto gateSamples = std::max (1, (int) std::round (width * gateFraction));
            // With -0.4 samples left over and a width of 100, the next step starts 100 samples on
            // and the gate is 101.
            if (following.isTie)
                gateSamples = (int) std::ceil (samplesUntilNextStep + width) + 1;

            // A tie with no note sounding falls through and plays its own key, if it has one.
            if (step.isTie && lastArpNote >= 0)
            {
                // Carried out in sample order by the event handling: the held note's
                // note-off then becomes due gateSamples after this step's start.
                eventList.push_back ({ pos, juce::MidiMessage::noteOff (channel, lastArpNote), true, gateSamples });
            }
            else if (! step.isRest && step.keyIndex >= 0)
            {
                const auto note = base + step.keyIndex;
                if (lastArpNote >= 0)
                    eventList.push_back ({ pos, juce::MidiMessage::noteOff (channel, lastArpNote), true, -1 });
                eventList.push_back ({ pos, juce::MidiMessage::noteOn (channel, note, step.velocity), true, gateSamples });
                lastArpNote = note;
            }
            else if (lastArpNote >= 0)
            {
                eventList.push_back ({ pos, juce::MidiMessage::noteOff (channel, lastArpNote), true, -1 });
                lastArpNote = -1;
            }

            ++arpStepCounter;
            // Added, not assigned: the fraction left by rounding up to whole samples is zero or
            // below and shortens this wait, so the timing does not drift.
            samplesUntilNextStep += width;
        }

        const auto advance = std::min ((int) std::ceil (samplesUntilNextStep), numSamples - pos);
        samplesUntilNextStep -= advance;
        pos += advance;
    }

    publishedArpStepIndex.store (arpStepIndex, std::memory_order_relaxed);
}

} // namespace velatone
