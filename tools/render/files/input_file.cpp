#include "input_file.h"

#include "render_options.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velatone::render
{
namespace
{
    // Between two looks at the cancel flag; small enough that a signal is
    // answered at once on the slowest disk.
    constexpr size_t kReadPieceBytes = 1u << 20;

    /** Closes the descriptor when the read is done, whatever happens. */
    struct Descriptor
    {
        explicit Descriptor (int d)
            : fd (d)
        {
        }
        ~Descriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }
        Descriptor (const Descriptor&) = delete;
        Descriptor& operator= (const Descriptor&) = delete;
        int fd;
    };
} // namespace

juce::String describeBytes (size_t bytes)
{
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return juce::String (bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0)
        return juce::String (bytes >> 10) + " KiB";
    return juce::String (bytes) + " bytes";
}

std::string readInputFile (const juce::File& file, const InputKind& kind, const CancelFlag* cancel)
{
    const auto name = juce::String (kind.name) + " " + file.getFullPathName();

    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer before the
    // check below could refuse it.
    const Descriptor in (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (in.fd < 0)
        throw RenderError (kind.exitCode, "cannot read " + name + ": " + juce::String (std::strerror (errno)));

    struct stat info
    {
    };
    if (::fstat (in.fd, &info) != 0)
        throw RenderError (kind.exitCode, "cannot read " + name + ": " + juce::String (std::strerror (errno)));
    if (S_ISDIR (info.st_mode))
        throw RenderError (kind.exitCode, "cannot read " + name + ": it is a folder");
    if (! S_ISREG (info.st_mode))
        throw RenderError (exitInput, "cannot read " + name + ": only a regular file is read (not a FIFO, a device or a socket)");
    if ((size_t) info.st_size > kind.maxBytes)
        throw RenderError (exitInput, name + " is larger than the limit of " + describeBytes (kind.maxBytes));

    std::string data;
    data.reserve ((size_t) info.st_size);
    for (;;)
    {
        if (cancel != nullptr && cancel->load())
            throw RenderError (exitInterrupted, "interrupted");

        const auto start = data.size();
        const auto piece = std::min (kReadPieceBytes, kind.maxBytes + 1 - start);
        data.resize (start + piece);
        const auto n = ::read (in.fd, data.data() + start, piece);
        if (n < 0 && errno == EINTR)
        {
            data.resize (start);
            continue;
        }
        if (n < 0)
            throw RenderError (kind.exitCode, "cannot read " + name + ": " + juce::String (std::strerror (errno)));
        data.resize (start + (size_t) n);
        if (n == 0)
            return data;
        // A file that grows while it is read is held to the same limit.
        if (data.size() > kind.maxBytes)
            throw RenderError (exitInput, name + " is larger than the limit of " + describeBytes (kind.maxBytes));
    }
}
} // namespace velatone::render
