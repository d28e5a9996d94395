/*
 * Opens a regular file, hands its descriptor to libsndfile and reads it in blocks of frames,
 * averaging the channels into one. A failed open or a cancel leaves its message in error, and a
 * cancel drops the samples read so far.
 */
#include "mono_audio.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velatone::render
{
namespace
{
    constexpr sf_count_t kFramesPerRead = 4096;
} // namespace

int openRegularFile (const juce::File& file, juce::String& error)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info
    {
    };
    // errno is turned into text before the close() below can change it.
    if (fd < 0 || ::fstat (fd, &info) != 0)
        error = "cannot read the audio: " + juce::String (std::strerror (errno));
    else if (! S_ISREG (info.st_mode))
        error = "the audio is not a regular file";
    else
        return fd;
    if (fd >= 0)
        ::close (fd);
    return -1;
}

std::optional<MonoAudio> readMonoAudio (const juce::File& file, const CancelFlag* cancel, juce::String& error)
{
    const auto fd = openRegularFile (file, error);
    if (fd < 0)
        return {};

    SF_INFO info {};
    // SF_TRUE hands the descriptor over, so sf_close() closes it too.
    auto* handle = sf_open_fd (fd, SFM_READ, &info, SF_TRUE);
    if (handle == nullptr)
    {
        error = "cannot read the audio: " + juce::String (sf_strerror (nullptr));
        return {};
    }
    MonoAudio audio;
    audio.sampleRate = info.samplerate;
    // Room is set aside for at most 268435456 samples, whatever frame count the file states;
    // push_back grows the vector beyond that.
    if (info.frames > 0)
        audio.samples.reserve ((size_t) std::min<sf_count_t> (info.frames, (sf_count_t) 1 << 28));
    std::vector<float> frames ((size_t) std::max (1, info.channels) * kFramesPerRead);
    for (;;)
    {
        if (cancel != nullptr && cancel->load())
        {
            error = "interrupted";
            break;
        }
        const auto read = sf_readf_float (handle, frames.data(), kFramesPerRead);
        if (read <= 0)
            break;
        for (sf_count_t i = 0; i < read; ++i)
        {
            auto sum = 0.0f;
            for (int ch = 0; ch < info.channels; ++ch)
                sum += frames[(size_t) (i * info.channels + ch)];
            audio.samples.push_back (sum / (float) info.channels);
        }
    }
    sf_close (handle);
    // A cancel breaks out of the loop so that the handle is closed first. Only error tells it from
    // the end of the audio, so error must be empty on entry.
    if (error.isNotEmpty())
        return {};
    return audio;
}
} // namespace velatone::render
