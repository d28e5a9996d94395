#include "pending_file.h"

#include "interruption.h"
#include "render_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velatone::render
{
namespace
{
    // How often a wait for a FIFO's reader, or for room in a pipe, looks at the cancel flag.
    constexpr int kWaitStepMs = 50;

    bool cancelled (const CancelFlag* cancel) { return cancel != nullptr && cancel->load(); }

    /** The permissions a new file gets: what the process's umask leaves of rw-rw-rw-.
        The umask is read from /proc, as setting it to read it would race with
        the other threads of a batch. */
    mode_t newFileMode()
    {
        constexpr mode_t kReadWriteForAll = 0666;
        constexpr mode_t kUsualUmask = 022;
        const auto status = juce::File ("/proc/self/status").loadFileAsString();
        const auto line = status.fromFirstOccurrenceOf ("Umask:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
        const auto mask = line.isNotEmpty() && line.containsOnly ("01234567") ? (mode_t) std::strtoul (line.toRawUTF8(), nullptr, 8) : kUsualUmask;
        return kReadWriteForAll & ~mask;
    }
} // namespace

/** The juce::OutputStream face of the file, for the writers that take one. */
class PendingFile::Stream : public juce::OutputStream
{
public:
    explicit Stream (PendingFile& f)
        : file (f)
    {
    }

    void flush() override {}
    bool setPosition (juce::int64 newPosition) override { return file.seek (newPosition, SEEK_SET) == newPosition; }
    juce::int64 getPosition() override { return file.position(); }
    bool write (const void* data, size_t bytes) override { return file.write (data, (juce::int64) bytes) == (juce::int64) bytes; }

private:
    PendingFile& file;
};

PendingFile::PendingFile (const juce::File& target, const CancelFlag* cancel, Access access, const juce::String& whySeeking)
    : targetFile (target)
    , destination (findDestination (target))
    , cancelFlag (cancel)
{
    // Refused before a FIFO is opened, which would wait for a reader first.
    if (access == Access::seeking && destination.isPipe)
        fail (whySeeking);
    try
    {
        if (isStream())
            openStream (cancel);
        else
            openTemporary();
        if (access == Access::seeking && ! seekable)
            fail (whySeeking);
    }
    catch (...)
    {
        // No destructor runs for a constructor that throws.
        if (isStream())
            closeStream();
        else
            removeTemporary();
        throw;
    }
    out = std::make_unique<Stream> (*this);
}

PendingFile::~PendingFile()
{
    out.reset();
    if (isStream())
        closeStream();
    else if (! committed)
        removeTemporary();
}

void PendingFile::fail (const juce::String& why) const
{
    throw RenderError (exitOutput, "cannot write " + targetFile.getFullPathName() + ": " + why);
}

void PendingFile::openTemporary()
{
    const auto slash = destination.path.find_last_of ('/');
    auto pattern = destination.path.substr (0, slash + 1) + "." + destination.path.substr (slash + 1) + ".XXXXXX";
    descriptor = ::mkostemp (pattern.data(), O_CLOEXEC);
    if (descriptor < 0)
        fail (std::strerror (errno));
    temporaryPath = pattern;
    registration = std::make_unique<TemporaryFileRegistration> (temporaryPath.c_str());

    // mkostemp makes the file for its owner alone; the finished file gets what
    // the one it replaces had, or what a new file would get.
    // Only root can give a file to someone else; anyone else's file stays theirs.
    const auto replacing = destination.kind == OutputDestination::Kind::existingFile;
    if (replacing && ::geteuid() == 0 && ::fchown (descriptor, destination.owner, destination.group) != 0)
        fail (std::strerror (errno));
    if (::fchmod (descriptor, replacing ? destination.mode : newFileMode()) != 0)
        fail (std::strerror (errno));
}

void PendingFile::openStream (const CancelFlag* cancel)
{
    if (destination.isStandardOutput)
    {
        descriptor = STDOUT_FILENO;
    }
    else
    {
        // Without O_NONBLOCK, opening a FIFO waits for its reader with no way out.
        for (;;)
        {
            descriptor = ::open (destination.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            if (descriptor >= 0 || (errno != ENXIO && errno != EINTR))
                break;
            if (cancelled (cancel))
                throw RenderError (exitInterrupted, "interrupted");
            ::poll (nullptr, 0, kWaitStepMs);
        }
        if (descriptor < 0)
            fail (std::strerror (errno));
    }
    // Standard output sent to a file may already hold something (">>", or a
    // script's earlier output): this output's offsets count from where it starts.
    // With O_APPEND every write lands at the end whatever the offset, so a
    // header cannot be finished in place there either.
    origin = ::lseek (descriptor, 0, SEEK_CUR);
    const auto flags = ::fcntl (descriptor, F_GETFL);
    seekable = origin >= 0 && flags >= 0 && (flags & O_APPEND) == 0;

    // Writes wait for room in steps (see write()), never blocked for good.
    // Standard output's flags are shared with whoever else holds the pipe, and
    // are put back when the output is done.
    if (flags >= 0 && ! seekable && (flags & O_NONBLOCK) == 0)
    {
        ::fcntl (descriptor, F_SETFL, flags | O_NONBLOCK);
        flagsToRestore = flags;
    }
}

void PendingFile::closeStream() noexcept
{
    if (descriptor < 0)
        return;
    if (flagsToRestore)
        ::fcntl (descriptor, F_SETFL, *flagsToRestore);
    if (destination.isStandardOutput)
        descriptor = -1;
    else
        ::close (std::exchange (descriptor, -1));
}

juce::int64 PendingFile::write (const void* data, juce::int64 bytes)
{
    const auto* from = static_cast<const char*> (data);
    juce::int64 done = 0;
    while (done < bytes && failure == 0)
    {
        const auto n = ::write (descriptor, from + done, (size_t) (bytes - done));
        if (n >= 0)
        {
            done += n;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
        {
            failure = errno;
            break;
        }
        if (cancelled (cancelFlag))
        {
            failure = EINTR;
            break;
        }
        pollfd room { descriptor, POLLOUT, 0 };
        ::poll (&room, 1, kWaitStepMs);
    }
    written += done;
    size = std::max (size, written);
    return done;
}

juce::int64 PendingFile::seek (juce::int64 offset, int whence)
{
    if (! seekable)
        return -1;
    const auto to = ::lseek (descriptor, (off_t) (whence == SEEK_SET ? origin + offset : offset), whence);
    if (to < 0)
        return -1;
    written = to - origin;
    return written;
}

void PendingFile::checkWrites() const
{
    if (failure == EINTR && cancelled (cancelFlag))
        throw RenderError (exitInterrupted, "interrupted");
    if (failure != 0)
        fail (failure == EPIPE ? "the reader closed the pipe" : std::strerror (failure));
}

void PendingFile::commit()
{
    checkWrites();

    if (isStream())
    {
        closeStream();
        committed = true;
        return;
    }
    if (::close (std::exchange (descriptor, -1)) != 0)
        fail (std::strerror (errno));
    if (::rename (temporaryPath.c_str(), destination.path.c_str()) != 0)
        fail ("the finished file could not be moved into place: " + juce::String (std::strerror (errno)));
    committed = true;
    registration.reset();
}

void PendingFile::removeTemporary() noexcept
{
    if (descriptor >= 0)
        ::close (std::exchange (descriptor, -1));
    if (! temporaryPath.empty())
        ::unlink (temporaryPath.c_str());
    registration.reset();
}
} // namespace velatone::render
