#pragma once

#include "output_format.h"
#include "render_engine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

#include <memory>
#include <vector>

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

    /** The file being written, for a writer that opens it by name. */
    const juce::File& temporaryFile() const noexcept { return temporary->getFile(); }

    /** Closes the stream (if still held) and renames the file over its target. */
    void commit();

    const juce::File& target() const noexcept { return targetFile; }

private:
    juce::File targetFile;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::FileOutputStream> out;
};

/** An audio file (WAV or headerless) written by libsndfile as the render goes,
    in pieces of a few thousand frames: block by block, libsndfile would make a
    system call for every 2 KB. */
class AudioFileOutput
{
public:
    /** Opens the temporary file; throws RenderError (exitOutput) when it cannot. */
    AudioFileOutput (const juce::File& target, const OutputFormat& format, double sampleRate, int numChannels);
    ~AudioFileOutput();

    void write (const juce::AudioBuffer<float>& block, int numSamples);

    /** Finishes the header and renames the file over its target. */
    void commit();

private:
    struct Closer
    {
        void operator() (SNDFILE* handle) const noexcept;
    };

    void writePending();

    static constexpr size_t kFramesPerWrite = 4096; // libsndfile writes 8 KB at a time

    PendingFile file;
    std::unique_ptr<SNDFILE, Closer> sndfile; // after `file`: closed before the temporary file goes
    bool floatingPoint = false;
    std::vector<float> interleavedFloats; // the frames not written yet (the first pendingFrames), one of the two
    std::vector<int> interleavedInts;
    size_t pendingFrames = 0;
};

/** The processor's note events as a standard MIDI file (one track, 960 ticks
    per quarter note, with the tempo at its start). */
void writeMidiFile (juce::OutputStream& out, const std::vector<RenderedEvent>& events, double sampleRate, double tempoBpm);

inline constexpr int kMidiTicksPerQuarterNote = 960;
} // namespace velatone::render
