/*
 * Loads a plug-in bundle through JUCE's format classes, drives it block by block and measures what
 * comes out. loadPlugin comes first and hands back an instance already prepared; on failure it
 * records the reason and returns null, so callers must check the pointer. render can then run
 * repeatedly on that instance, and it neither resets nor prepares it again between calls. The
 * level measures read just the buffer they are given, over sample windows that include start and
 * exclude end.
 */
#include "hosted_plugin.h"

#include <cmath>
#include <cstdlib>

namespace velatone::host
{
std::string formatName (Format format) { return format == Format::vst3 ? "VST3" : "LV2"; }

juce::String bundlePath (Format format)
{
    const auto* variable = format == Format::vst3 ? "VELATONE_VST3_BUNDLE" : "VELATONE_LV2_BUNDLE";
    // The environment is read at run time and wins over the path compiled in through the macro of
    // the same name.
    if (const auto* path = std::getenv (variable))
        return path;
    return format == Format::vst3 ? VELATONE_VST3_BUNDLE : VELATONE_LV2_BUNDLE;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format format, double sampleRate, int blockSize)
{
    const auto bundle = bundlePath (format);
    if (! juce::File (bundle).isDirectory())
    {
        ADD_FAILURE() << "no installed " << formatName (format) << " bundle at '" << bundle
                      << "' (the HostInstall test installs it)";
        return nullptr;
    }

    juce::AudioPluginFormatManager manager;
    if (format == Format::vst3)
        manager.addFormat (new juce::VST3PluginFormat());
    else
        manager.addFormat (new juce::LV2PluginFormat());

    // An LV2 plug-in is known by its URI once its bundle's folder has been
    // searched. JUCE's LV2 host knows the system's LV2 plug-ins from the start,
    // so the bundle's are those that searching its folder adds.
    auto& pluginFormat = *manager.getFormat (0);
    // For VST3 the bundle path itself is the identifier; for LV2 the URIs found below replace it.
    juce::StringArray identifiers { bundle };
    if (format == Format::lv2)
    {
        // Must come before the search of the bundle's folder, or the new URIs would count as
        // known. If A and B are known and the second search gives A, B and C, only C remains.
        const auto known = pluginFormat.searchPathsForPlugins ({}, false, false);
        identifiers = pluginFormat.searchPathsForPlugins (juce::FileSearchPath (juce::File (bundle).getParentDirectory().getFullPathName()),
                                                          false, false);
        for (const auto& uri : known)
            identifiers.removeString (uri);
    }

    juce::OwnedArray<juce::PluginDescription> found;
    for (const auto& identifier : identifiers)
        pluginFormat.findAllTypesForFile (found, identifier);
    // Exactly one match makes found[0] valid and unambiguous.
    if (found.size() != 1)
    {
        ADD_FAILURE() << formatName (format) << " bundle holds " << found.size() << " plug-ins, expected 1";
        return nullptr;
    }

    juce::String error;
    auto plugin = manager.createPluginInstance (*found[0], sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        ADD_FAILURE() << "could not load the " << formatName (format) << " plug-in: " << error;
        return nullptr;
    }

    plugin->prepareToPlay (sampleRate, blockSize);
    return plugin;
}

Rendering render (juce::AudioPluginInstance& plugin, int numSamples, int blockSize, const std::vector<TimedMidi>& midiIn)
{
    // processBlock works in place, so the one buffer needs room for whichever side has more
    // channels.
    const auto channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    Rendering result;
    result.audio.setSize (plugin.getTotalNumOutputChannels(), numSamples);
    result.audio.clear();

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        // 1000 samples in blocks of 512 run as 512 and then 488.
        const auto length = juce::jmin (blockSize, numSamples - start);
        block.setSize (channels, length, false, false, true);
        // Gives the plug-in silent input and removes the previous block's output.
        block.clear();

        // The buffer still holds the MIDI the plug-in put out in the last block, which would
        // otherwise be fed back in.
        midi.clear();
        // Positions become relative to the block: with blocks of 64, an event at 700 falls in the
        // block from 640, at offset 60. Events at or past numSamples are not delivered.
        for (const auto& event : midiIn)
            if (event.sample >= start && event.sample < start + length)
                midi.addEvent (event.message, event.sample - start);

        plugin.processBlock (block, midi);

        for (int ch = 0; ch < result.audio.getNumChannels(); ++ch)
            result.audio.copyFrom (ch, start, block, ch, 0, length);

        // After processBlock the same buffer holds the plug-in's output, so adding start restores
        // absolute positions.
        for (const auto metadata : midi)
            result.midiOut.push_back ({ start + metadata.samplePosition, metadata.getMessage() });
    }
    return result;
}

void pumpMessages (int milliseconds)
{
    // Call on the message thread; it blocks for the given time.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    // The first match wins, which matters where a host lists two parameters under one name.
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;
    return nullptr;
}

void setPlain (juce::AudioProcessorParameter& parameter, float minimum, float maximum, float plain)
{
    // The gesture brackets the change as a user's drag would. The value is not clamped here: 100
    // in the range 0 to 200 becomes 0.5.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost ((plain - minimum) / (maximum - minimum));
    parameter.endChangeGesture();
}

juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return block;
}

bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (ch, i)))
                return false;
    return true;
}

float peak (const juce::AudioBuffer<float>& audio, int start, int end)
{
    float result = 0.0f;
    // The loudest channel decides, so one silent channel goes unnoticed here.
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        result = juce::jmax (result, audio.getMagnitude (ch, start, end - start));
    return result;
}

float rms (const juce::AudioBuffer<float>& audio, int channel, int start, int end)
{
    return audio.getRMSLevel (channel, start, end - start);
}

float toneLevel (const juce::AudioBuffer<float>& audio, double sampleRate, double frequency, int start, int end)
{
    // The Goertzel recurrence needs just this coefficient and the last two values to measure one
    // frequency, without a full transform.
    const auto coefficient = 2.0 * std::cos (juce::MathConstants<double>::twoPi * frequency / sampleRate);
    double previous = 0.0, beforePrevious = 0.0;
    const auto* samples = audio.getReadPointer (0);
    for (int i = start; i < end; ++i)
    {
        const auto current = samples[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // A sine of amplitude A over N samples gives a magnitude near A * N / 2, so scaling by 2 / N
    // returns A: 0.5 over 4800 samples gives 1200, then 0.5. Rounding can push the power slightly
    // below zero, hence the clamp before the root. The window must not be empty.
    const auto power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    // The amplitude of a sine that fills the window.
    return (float) (2.0 * std::sqrt (juce::jmax (0.0, power)) / (end - start));
}

// Rounding to nearest keeps a product just under a whole number from losing a sample.
int secondsToSamples (double seconds, double sampleRate) { return (int) std::lround (seconds * sampleRate); }
} // namespace velatone::host
