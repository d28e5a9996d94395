#include "render_output.h"

#include <cmath>

namespace velatone::render
{
namespace
{
    [[noreturn]] void outputError (const juce::File& target, const juce::String& why)
    {
        throw RenderError (exitOutput, "cannot write " + target.getFullPathName() + ": " + why);
    }
} // namespace

PendingFile::PendingFile (const juce::File& target)
    : targetFile (target)
{
    if (target.isDirectory())
        outputError (target, "it is a folder");
    if (! target.getParentDirectory().isDirectory())
        outputError (target, "the folder " + target.getParentDirectory().getFullPathName() + " does not exist");

    temporary = std::make_unique<juce::TemporaryFile> (target);
    out = std::make_unique<juce::FileOutputStream> (temporary->getFile());
    if (! out->openedOk())
    {
        const auto why = out->getStatus().getErrorMessage();
        out.reset();
        outputError (target, why.isNotEmpty() ? why : "the folder cannot be written");
    }
}

PendingFile::~PendingFile()
{
    out.reset();
}

void PendingFile::commit()
{
    if (out != nullptr)
    {
        out->flush();
        if (out->getStatus().failed())
            outputError (targetFile, out->getStatus().getErrorMessage());
        out.reset();
    }
    if (! temporary->overwriteTargetFileWithTemporary())
        outputError (targetFile, "the finished file could not be moved into place");
}

//==============================================================================
WavOutput::WavOutput (const juce::File& target, double sampleRate, int numChannels, int bitsPerSample)
    : file (target)
{
    auto stream = file.releaseStream();
    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
    if (writer == nullptr)
        outputError (target, "the WAV writer refused " + juce::String (bitsPerSample) + "-bit audio at " + juce::String (sampleRate) + " Hz");
    stream.release(); // the writer owns it now
}

WavOutput::~WavOutput() = default;

void WavOutput::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    if (! writer->writeFromAudioSampleBuffer (block, 0, numSamples))
        outputError (file.target(), "the disk refused the audio");
}

void WavOutput::commit()
{
    if (! writer->flush())
        outputError (file.target(), "the disk refused the audio");
    writer.reset(); // finishes the header and closes the file
    file.commit();
}

//==============================================================================
void writeMidiFile (juce::OutputStream& out, const std::vector<RenderedEvent>& events, double sampleRate, double tempoBpm)
{
    const auto ticksPerSample = tempoBpm / 60.0 * kMidiTicksPerQuarterNote / sampleRate;
    constexpr double kMicrosecondsPerMinute = 60.0e6;

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (kMicrosecondsPerMinute / tempoBpm)), 0.0);
    for (const auto& e : events)
        track.addEvent (juce::MidiMessage (e.message, (double) std::llround ((double) e.sample * ticksPerSample)));
    track.updateMatchedPairs();

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (kMidiTicksPerQuarterNote);
    midiFile.addTrack (track);
    midiFile.writeTo (out, 0);
}
} // namespace velatone::render
