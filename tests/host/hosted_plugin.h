#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace velatone::host
{
enum class Format
{
    vst3,
    lv2
};

std::string formatName (Format format);
inline void PrintTo (Format format, std::ostream* out) { *out << formatName (format); }

/** The installed bundle of `format`: where the build installs it, unless the environment names another. */
juce::String bundlePath (Format format);

/** Loads the installed plug-in through JUCE's hosting, prepared for `sampleRate`
    and `blockSize` as a host would; fails the test when it cannot. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format format, double sampleRate, int blockSize);

/** A MIDI message at an absolute sample position of a render. */
struct TimedMidi
{
    int sample;
    juce::MidiMessage message;
};

struct Rendering
{
    juce::AudioBuffer<float> audio; // every output channel, the whole render
    std::vector<TimedMidi> midiOut; // the plug-in's MIDI output, at absolute positions
};

/** Runs `numSamples` through the plug-in in blocks of `blockSize` (the last one
    shorter), delivering `midiIn` at its positions. */
Rendering render (juce::AudioPluginInstance& plugin, int numSamples, int blockSize, const std::vector<TimedMidi>& midiIn = {});

/** Pumps the host's message loop, where both formats deliver deferred work. */
void pumpMessages (int milliseconds = 20);

/** The hosted parameter a host lists under `name`, or null. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name);

/** Sets a hosted parameter to a plain value of the range [minimum, maximum], as automation does. */
void setPlain (juce::AudioProcessorParameter& parameter, float minimum, float maximum, float plain);

/** The state as the host stores it. */
juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin);

// Measures of a rendered channel.
bool allFinite (const juce::AudioBuffer<float>& audio);
float peak (const juce::AudioBuffer<float>& audio, int start, int end);
float rms (const juce::AudioBuffer<float>& audio, int channel, int start, int end);
/** Level of the `frequency` component of channel 0 over [start, end), by Goertzel. */
float toneLevel (const juce::AudioBuffer<float>& audio, double sampleRate, double frequency, int start, int end);

int secondsToSamples (double seconds, double sampleRate);

/** The suites run once per plug-in format. */
class HostedFormat : public testing::TestWithParam<Format>
{
};

inline std::string formatTestName (const testing::TestParamInfo<Format>& info) { return formatName (info.param); }

#define VELATONE_FOR_EACH_FORMAT(suite)                                                                                    \
    INSTANTIATE_TEST_SUITE_P (Formats, suite, testing::Values (velatone::host::Format::vst3, velatone::host::Format::lv2), \
                              velatone::host::formatTestName)
} // namespace velatone::host
