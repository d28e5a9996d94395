// Plays arbitrary MIDI into processBlock with MIDI learn waiting and the
// arpeggiator on, through blocks of several sizes and a play head in several
// states, so that learned controllers and notes sweep any parameter across its
// range while the sequencer runs.
//
// Input: three header bytes, then records of four bytes.
//   header 0   parameter to learn (an index into the parameter list; one past
//              the end names a parameter that does not exist)
//   header 1   bits 0-1 sample rate, bit 2 data bytes passed raw instead of
//              masked to seven bits, bits 3-5 play head
//   header 2   bits 0-2 size of the first block
//   record     status >= 0x80: a short message {status, data1, data2} at sample
//              position (byte 3 / 256) of the block;
//              status < 0x80: ends the block; bits 0-2 size of the next block,
//              bit 3 learn the parameter of byte 1, bit 4 cancel learning,
//              bit 5 the message thread stalls (queued updates stay queued),
//              bit 6 clear the mapping of the parameter of byte 2

#include "fuzz_support.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
using namespace velatone;

constexpr std::array<double, 4> kSampleRates { 44100.0, 48000.0, 96000.0, 22050.0 };
// Zero: some hosts call the callback without samples to flush parameters.
constexpr std::array<int, 8> kBlockSizes { 0, 1, 16, 64, 128, 480, 512, fuzz::kMaxBlockSize };
constexpr int kMaxBlocks = 64;

class FuzzPlayHead : public juce::AudioPlayHead
{
public:
    enum Mode
    {
        none,
        noPosition,
        stopped,
        playing,
        looping,
        zeroTempo,
        brokenTempo,
        fastTempo
    };

    FuzzPlayHead (int modeIn, double sampleRateIn)
        : mode (modeIn)
        , sampleRate (sampleRateIn)
    {
        if (mode == looping)
            bpm = 87.5;
        else if (mode == zeroTempo)
            bpm = 0.0;
        else if (mode == brokenTempo)
            bpm = std::numeric_limits<double>::quiet_NaN();
        else if (mode == fastTempo)
            bpm = 999.0;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (mode == noPosition)
            return {};

        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (mode != stopped);
        info.setPpqPosition (ppq);
        info.setTimeInSamples (samples);
        return info;
    }

    void advance (int numSamples, int blockIndex)
    {
        samples += numSamples;
        if (mode != stopped && std::isfinite (bpm))
            ppq += (double) numSamples / sampleRate * bpm / 60.0;
        if (mode == looping && blockIndex % 4 == 3)
            ppq = 0.0;
    }

    int mode;

private:
    double sampleRate;
    double bpm = 120.0;
    double ppq = 0.0;
    juce::int64 samples = 0;
};

juce::String parameterId (const juce::StringArray& ids, int index)
{
    const auto i = index % (ids.size() + 1);
    return i < ids.size() ? ids[i] : juce::String ("noSuchParameter");
}

void checkMappings (const Processor& p)
{
    const auto mappings = p.getMidiMappings();
    if (mappings.size() > (size_t) Processor::kMaxMidiMappings)
        fuzz::fail ("more than 64 MIDI mappings");

    for (const auto& m : mappings)
    {
        if (m.cc < 0 || m.cc > 127)
            fuzz::fail ("a MIDI mapping with a number outside 0..127");
        if (m.channel < 0 || m.channel > 16)
            fuzz::fail ("a learned MIDI mapping with a channel outside 0..16");
    }
}

void deliverQueuedUpdates (Processor& p)
{
    p.applyQueuedParamUpdates();
    p.applyQueuedProgramChange();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    std::array<std::uint8_t, 3> header {};
    for (size_t i = 0; i < header.size() && i < size; ++i)
        header[i] = data[i];
    const auto* records = data + std::min (size, header.size());
    const auto numRecords = (size - std::min (size, header.size())) / 4;

    const auto sampleRate = kSampleRates[header[1] & 3u];
    const auto rawDataBytes = (header[1] & 4u) != 0;
    FuzzPlayHead playHead ((header[1] >> 3) & 7, sampleRate);
    auto blockSize = kBlockSizes[header[2] & 7u];

    Processor p;
    juce::StringArray ids;
    for (auto* param : p.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param))
            ids.add (withId->paramID);

    if (playHead.mode != FuzzPlayHead::none)
        p.setPlayHead (&playHead);
    fuzz::prepare (p, sampleRate, fuzz::kMaxBlockSize);

    if (auto* arp = p.getValueTreeState().getParameter (params::arpEnabled))
        arp->setValueNotifyingHost (1.0f);
    p.beginMidiLearn (parameterId (ids, header[0]));

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    const std::uint8_t dataMask = rawDataBytes ? 0xff : 0x7f;
    int blocks = 0;

    for (size_t r = 0; r <= numRecords && blocks < kMaxBlocks; ++r)
    {
        const auto* record = records + 4 * r;
        const auto endOfInput = r == numRecords;

        if (! endOfInput && record[0] >= 0x80)
        {
            // Short messages only: system exclusive has no place in this stream.
            const auto status = record[0];
            if (status == 0xf0 || status == 0xf7 || blockSize == 0)
                continue;

            const std::array<std::uint8_t, 3> bytes { status, (std::uint8_t) (record[1] & dataMask), (std::uint8_t) (record[2] & dataMask) };
            const auto length = juce::MidiMessage::getMessageLengthFromFirstByte (status);
            midi.addEvent (bytes.data(), length, record[3] * blockSize / 256);
            continue;
        }

        fuzz::renderChecked (p, buffer, midi, blockSize);
        playHead.advance (blockSize, blocks);
        midi.clear();
        ++blocks;
        checkMappings (p);

        if (endOfInput)
            break;

        const auto control = record[0];
        blockSize = kBlockSizes[control & 7u];
        if ((control & 0x08) != 0)
            p.beginMidiLearn (parameterId (ids, record[1]));
        if ((control & 0x10) != 0)
            p.cancelMidiLearn();
        if ((control & 0x20) == 0)
            deliverQueuedUpdates (p);
        if ((control & 0x40) != 0)
            p.clearMidiMapping (parameterId (ids, record[2]));
    }

    deliverQueuedUpdates (p);
    p.setPlayHead (nullptr);
    fuzz::deliverMessages();
    return 0;
}
