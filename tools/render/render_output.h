#pragma once

#include "render_engine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace velatone::render
{
/** An output file that appears whole or not at all: it is written beside its
    target under a temporary name and renamed over the target by commit(). Until
    then, destruction removes the temporary file. */
class PendingFile
{
public:
    /** Opens the temporary file; throws RenderError (exitOutput) when it cannot. */
    explicit PendingFile (const juce::File& target);
    ~PendingFile();

    /** The stream to write to; the caller may take ownership of it with releaseStream(). */
    juce::OutputStream& stream() { return *out; }
    std::unique_ptr<juce::FileOutputStream> releaseStream() { return std::move (out); }

    /** Closes the stream (if still held) and renames the file over its target. */
    void commit();

    const juce::File& target() const noexcept { return targetFile; }

private:
    juce::File targetFile;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::FileOutputStream> out;
};

/** A WAV file written block by block as the render goes. */
class WavOutput
{
public:
    WavOutput (const juce::File& target, double sampleRate, int numChannels, int bitsPerSample);
    ~WavOutput();

    void write (const juce::AudioBuffer<float>& block, int numSamples);
    void commit();

private:
    PendingFile file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

/** The processor's note events as a standard MIDI file (one track, 960 ticks
    per quarter note, with the tempo at its start). */
void writeMidiFile (juce::OutputStream& out, const std::vector<RenderedEvent>& events, double sampleRate, double tempoBpm);

inline constexpr int kMidiTicksPerQuarterNote = 960;
} // namespace velatone::render
