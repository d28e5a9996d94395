#pragma once

#include "files/pending_file.h"
#include "output_format.h"
#include "render_engine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

#include <memory>
#include <vector>

namespace velatone::render
{
/** An audio file (WAV or headerless) written by libsndfile as the render goes,
    in pieces of a few thousand frames: block by block, libsndfile would make a
    system call for every 2 KB. */
class AudioFileOutput
{
public:
    /** Opens the output (see PendingFile) for a render of `expectedFrames`
        frames; throws RenderError (exitOutput) when it cannot, or when a WAV
        file is asked of a pipe: its header is finished at the end, which needs
        a file that can be rewound. A WAV file that would pass 4 GiB, where the
        header's sizes end, is written as RF64. */
    AudioFileOutput (const juce::File& target, const OutputFormat& format, double sampleRate, int numChannels, juce::int64 expectedFrames,
                     const CancelFlag* cancel = nullptr);
    ~AudioFileOutput();

    void write (const juce::AudioBuffer<float>& block, int numSamples);

    /** Finishes the header and moves the file into place. */
    void commit();

    /** True when the file is RF64 rather than WAV, for a note to the user. */
    bool isRf64() const noexcept { return rf64; }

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
    bool rf64 = false;
    std::vector<float> interleavedFloats; // the frames not written yet (the first pendingFrames), one of the two
    std::vector<int> interleavedInts;
    size_t pendingFrames = 0;
};

/** The processor's note events as a standard MIDI file (one track, 960 ticks
    per quarter note, with the tempo at its start). */
void writeMidiFile (juce::OutputStream& out, const std::vector<RenderedEvent>& events, double sampleRate, double tempoBpm);

inline constexpr int kMidiTicksPerQuarterNote = 960;
} // namespace velatone::render
