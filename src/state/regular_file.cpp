#include "state/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velatone::state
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

    FileReading failed (FileReading::Fault fault, juce::String detail = {}) { return { {}, fault, std::move (detail) }; }
    juce::String systemReason() { return juce::String (std::strerror (errno)); }
} // namespace

FileReading readRegularFile (const juce::File& file, size_t maxBytes, const std::atomic<bool>* cancel)
{
    using Fault = FileReading::Fault;

    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer before the
    // check below could refuse it.
    const Descriptor in (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (in.fd < 0)
        return failed (Fault::cannotOpen, systemReason());

    struct stat info
    {
    };
    if (::fstat (in.fd, &info) != 0)
        return failed (Fault::cannotOpen, systemReason());
    if (S_ISDIR (info.st_mode))
        return failed (Fault::folder);
    if (! S_ISREG (info.st_mode))
        return failed (Fault::notRegular);
    if ((size_t) info.st_size > maxBytes)
        return failed (Fault::tooLarge);

    FileReading reading;
    auto& data = reading.bytes;
    data.reserve ((size_t) info.st_size);
    for (;;)
    {
        if (cancel != nullptr && cancel->load())
            return failed (Fault::cancelled);

        const auto start = data.size();
        const auto piece = std::min (kReadPieceBytes, maxBytes + 1 - start);
        data.resize (start + piece);
        const auto n = ::read (in.fd, data.data() + start, piece);
        if (n < 0 && errno == EINTR)
        {
            data.resize (start);
            continue;
        }
        if (n < 0)
            return failed (Fault::readFailed, systemReason());
        data.resize (start + (size_t) n);
        if (n == 0)
            return reading;
        if (data.size() > maxBytes)
            return failed (Fault::tooLarge);
    }
}
} // namespace velatone::state
