#pragma once

#include "test_helpers.h"

#include <string>
#include <vector>

namespace velatone::test
{
/** A peak level below this is heard as silence: well under the quietest tone
    and the release tails that the tests wait out. */
inline constexpr float kSilence = 1.0e-4f;

/** Amplitude of the component at `hz`, measured through a Hann window so that a
    tone a few tens of hertz away does not leak in. A sine of amplitude A reads
    about A whatever its phase. */
double toneAmplitude (const float* samples, int numSamples, double hz, double sampleRate);

/** The frequency within `searchHz` of `nearHz` at which the windowed spectrum
    peaks: the pitch a tuner would read, good to a few hundredths of a hertz over
    a tenth of a second. */
double peakFrequency (const float* samples, int numSamples, double nearHz, double searchHz, double sampleRate);

/** The largest absolute sample value. */
float peakLevel (const float* samples, int numSamples);

/** Cents from `reference` to `hz`. */
double centsBetween (double reference, double hz);

/** A MIDI message and its sample position, counted from the start of a run of blocks. */
struct TimedMidi
{
    juce::int64 time;
    juce::MidiMessage message;
};

/** What a run of blocks produced: the audio of each channel and the MIDI output. */
struct Capture
{
    std::vector<std::vector<float>> audio;
    std::vector<TimedMidi> midi;

    int length() const { return audio.empty() ? 0 : (int) audio[0].size(); }
    const float* channel (int ch, int from = 0) const { return audio[(size_t) ch].data() + from; }

    /** The MIDI output as "on 60 @100", "off 60 @9699": short lines that a failed
        comparison prints readably. */
    std::vector<std::string> notes() const;

    /** Appends the mix of the first two channels, as a mono listener hears it. */
    void appendMono (std::vector<float>& mono) const
    {
        for (int i = 0; i < length(); ++i)
            mono.push_back (0.5f * (audio[0][(size_t) i] + audio[1][(size_t) i]));
    }
};

/** A prepared processor whose output holds only what the voices and the dial tone
    make: the first block (which applies the current program) is behind it and the
    output gain is at unity, so levels can be compared with the tones' own. */
class ToneTest : public ProcessorTest
{
protected:
    void start (double sampleRate = kSampleRate, int blockSize = 480, int numChannels = 2);

    /** Renders `numSamples` in blocks of the prepared size, feeding `input` to the
        blocks that its positions fall in. */
    Capture run (int numSamples, const std::vector<TimedMidi>& input = {});

    int samples (double milliseconds) const { return juce::roundToInt (milliseconds * 0.001 * sampleRate); }

    void setToneMode (Processor::ToneMode mode) { setPlainValue ("toneMode", (float) (int) mode); }
};

juce::MidiMessage noteOn (int note, juce::uint8 velocity = 127, int channel = 1);
juce::MidiMessage noteOff (int note, int channel = 1);
} // namespace velatone::test
