#include "processor.h"

#include "processor_reading.h"

#include <cmath>

namespace velatone
{
using detail::readInt;
using detail::readSwitch;

namespace
{
    constexpr std::array<double, 8> kBeatsPerStep { 1.0, 1.5, 2.0 / 3.0, 0.5, 0.75, 1.0 / 3.0, 0.25, 1.0 / 6.0 };
    constexpr double kDefaultBeatsPerStep = 0.5;
    constexpr double kTransportJumpBeats = 0.5;
} // namespace

void Processor::syncActivePatternSlot()
{
    activeSlot = juce::jlimit (0, 7, readInt (cachedParams.arpPatternSlot, params::defaults::arpPatternSlot));
}

void Processor::prepareArpTiming (double& bpm)
{
    if (! readSwitch (cachedParams.arpSyncToHost, params::defaults::arpSyncToHost))
    {
        hostWasPlaying = false;
        return;
    }

    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return;

    const auto position = playHead->getPosition();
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
        return kDefaultBeatsPerStep;

    const auto index = readInt (cachedParams.arpRateDivision, params::defaults::arpRateDivision);
    if (index < 0)
        return kBeatsPerStep[0];
    return kBeatsPerStep[(size_t) std::min (index, (int) kBeatsPerStep.size() - 1)];
}

void Processor::releaseArpNoteIfDisabled()
{
    if (readSwitch (cachedParams.arpEnabled, params::defaults::arpEnabled) || lastArpNote < 0)
        return;

    events.push_back ({ 0, juce::MidiMessage::noteOff (midiChannel(), lastArpNote), true, -1 });
    lastArpNote = -1;
}

void Processor::processArpeggiator (EventList&, int, double)
{
    // The pattern player arrives with the sequencer.
}

void Processor::resetArpPosition()
{
}

void Processor::recordArpStep (int, float)
{
}

} // namespace velatone
