#include "render_output.h"

#include <cmath>
#include <limits>

namespace velatone::render
{
namespace
{
    [[noreturn]] void outputError (const juce::File& target, const juce::String& why)
    {
        throw RenderError (exitOutput, "cannot write " + target.getFullPathName() + ": " + why);
    }

    /** The sizes in a WAV header are 32-bit; this leaves room for the header itself. */
    constexpr juce::int64 kMaxWavDataBytes = 0xffffffffLL - 0x10000;

    juce::int64 codedBytes (const OutputFormat& format, juce::int64 frames, int numChannels)
    {
        const auto& info = infoOf (format.encoding);
        const auto blocks = (frames + info.blockFrames - 1) / info.blockFrames;
        return blocks * info.bytesPerBlock * numChannels;
    }

    // libsndfile's virtual I/O, onto the pending file.
    PendingFile& fileOf (void* user) { return *static_cast<PendingFile*> (user); }
    sf_count_t lengthOf (void* user) { return fileOf (user).length(); }
    sf_count_t seekIn (sf_count_t offset, int whence, void* user)
    {
        auto& file = fileOf (user);
        if (! file.canSeek() && whence == SEEK_CUR && offset == 0)
            return file.position();
        return file.seek (offset, whence);
    }
    sf_count_t readFrom (void*, sf_count_t, void*) { return 0; } // written, never read back
    sf_count_t writeTo (const void* data, sf_count_t bytes, void* user) { return fileOf (user).write (data, bytes); }
    sf_count_t positionIn (void* user) { return fileOf (user).position(); }
} // namespace

//==============================================================================
namespace
{
    int sndfileFormat (const OutputFormat& format)
    {
        const auto raw = format.container == Container::raw;
        const auto container = raw ? SF_FORMAT_RAW : SF_FORMAT_WAV;
        switch (format.encoding)
        {
            case Encoding::pcm16:
                return container | SF_FORMAT_PCM_16 | (raw ? SF_ENDIAN_LITTLE : 0);
            case Encoding::pcm24:
                return container | SF_FORMAT_PCM_24;
            case Encoding::float32:
                return container | SF_FORMAT_FLOAT;
            case Encoding::ulaw:
                return container | SF_FORMAT_ULAW;
            case Encoding::alaw:
                return container | SF_FORMAT_ALAW;
            case Encoding::gsm:
                return container | SF_FORMAT_GSM610;
        }
        return 0;
    }

    /** A sample as a full-scale 32-bit integer, rounded and clipped as JUCE's
        writers do it. libsndfile keeps the top 16 or 24 bits of each, so the PCM
        files hold the very samples that JUCE's WAV writer wrote before, and every
        coded format gets clipping instead of wrapping. */
    int toFullScaleInt (float sample)
    {
        const auto s = (double) sample;
        if (s <= -1.0)
            return std::numeric_limits<int>::min();
        if (s >= 1.0)
            return std::numeric_limits<int>::max();
        return juce::roundToInt (std::numeric_limits<int>::max() * s);
    }

    /** Appends the block to `out`, interleaved, after its first `frames` frames. */
    template <typename Sample, typename Convert>
    void interleave (const juce::AudioBuffer<float>& block, int numSamples, std::vector<Sample>& out, size_t frames, Convert convert)
    {
        const auto channels = (size_t) block.getNumChannels();
        if (const auto needed = (frames + (size_t) numSamples) * channels; out.size() < needed)
            out.resize (needed);
        auto* frame = out.data() + frames * channels;
        for (size_t ch = 0; ch < channels; ++ch)
        {
            const auto* in = block.getReadPointer ((int) ch);
            for (size_t i = 0; i < (size_t) numSamples; ++i)
                frame[i * channels + ch] = convert (in[i]);
        }
    }
} // namespace

void AudioFileOutput::Closer::operator() (SNDFILE* handle) const noexcept { sf_close (handle); }

AudioFileOutput::AudioFileOutput (const juce::File& target, const OutputFormat& format, double sampleRate, int numChannels,
                                  juce::int64 expectedFrames, const CancelFlag* cancel)
    : file (target, cancel, format.container == Container::wav ? PendingFile::Access::seeking : PendingFile::Access::sequential,
            "a WAV file's header is finished at its end, which needs a file that can be rewound; give --format raw for a pipe")
    , floatingPoint (format.encoding == Encoding::float32)
{
    const auto wav = format.container == Container::wav;

    SF_INFO info {};
    info.samplerate = juce::roundToInt (sampleRate);
    info.channels = numChannels;
    info.format = sndfileFormat (format);
    rf64 = wav && codedBytes (format, expectedFrames, numChannels) > kMaxWavDataBytes;
    if (rf64)
        info.format = (info.format & ~SF_FORMAT_TYPEMASK) | SF_FORMAT_RF64;

    const auto encoding = infoOf (format.encoding).name;
    if (! sf_format_check (&info))
        outputError (target, "libsndfile cannot write " + juce::String (encoding.data(), encoding.size()) + (rf64 ? " as RF64 (over 4 GiB)" : "")
                                 + " with " + juce::String (numChannels) + " channels at " + juce::String (info.samplerate) + " Hz");

    SF_VIRTUAL_IO io { lengthOf, seekIn, readFrom, writeTo, positionIn };
    sndfile.reset (sf_open_virtual (&io, SFM_WRITE, &info, &file));
    if (sndfile == nullptr)
        outputError (target, sf_strerror (nullptr));

    // A floating-point WAV file would carry a peak chunk stamped with the time
    // of writing, and two renders of one seed would then differ in their bytes.
    sf_command (sndfile.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

AudioFileOutput::~AudioFileOutput() = default;

void AudioFileOutput::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    if (floatingPoint)
        interleave (block, numSamples, interleavedFloats, pendingFrames, [] (float s)
                    { return s; });
    else
        interleave (block, numSamples, interleavedInts, pendingFrames, toFullScaleInt);
    pendingFrames += (size_t) numSamples;

    if (pendingFrames >= kFramesPerWrite)
        writePending();
}

void AudioFileOutput::writePending()
{
    const auto frames = (sf_count_t) pendingFrames;
    const auto written = floatingPoint ? sf_writef_float (sndfile.get(), interleavedFloats.data(), frames)
                                       : sf_writef_int (sndfile.get(), interleavedInts.data(), frames);
    if (written != frames)
    {
        file.checkWrites();
        outputError (file.target(), juce::String ("the disk refused the audio: ") + sf_strerror (sndfile.get()));
    }
    pendingFrames = 0;
}

void AudioFileOutput::commit()
{
    writePending();
    const auto status = sf_close (sndfile.release()); // finishes the header
    file.checkWrites();
    if (status != SF_ERR_NO_ERROR)
        outputError (file.target(), sf_error_number (status));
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
