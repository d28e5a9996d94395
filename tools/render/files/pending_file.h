#pragma once

#include "output_path.h"
#include "render_app.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace velatone::render
{
class TemporaryFileRegistration;

/** An output that appears whole or not at all. A file is written beside its
    destination (the end of any symbolic links) under a hidden temporary name,
    and commit() renames it over the destination, keeping an existing file's
    permissions and owner. A device, a FIFO or standard output is written as a
    stream, straight away. Until commit(), destruction removes the temporary
    file, and so does a second signal (see ScopedInterruptHandler).

    Writes that wait on a FIFO or a pipe look at `cancel` while they wait, so
    that an interruption stops them even when the reader has stalled. */
class PendingFile
{
public:
    /** What the writer needs of the output. */
    enum class Access
    {
        sequential,
        seeking, // goes back to finish what it wrote (a WAV header): never a pipe
    };

    /** Opens the temporary file or the stream; throws RenderError (exitOutput)
        when it cannot, or when `access` asks a seek of a pipe or a terminal, and
        exitInterrupted when `cancel` rises while a FIFO waits for its reader. */
    explicit PendingFile (const juce::File& target, const CancelFlag* cancel = nullptr, Access access = Access::sequential,
                          const juce::String& whySeeking = {});
    ~PendingFile();

    PendingFile (const PendingFile&) = delete;
    PendingFile& operator= (const PendingFile&) = delete;

    /** Writes and seeks straight to the file; a failed write is reported by commit(). */
    juce::OutputStream& stream() { return *out; }

    /** False for a pipe, a FIFO, a socket or a terminal, which cannot be rewound. */
    bool canSeek() const noexcept { return seekable; }
    bool isStream() const noexcept { return destination.kind == OutputDestination::Kind::stream; }

    /** Finishes the file and moves it into place; throws as checkWrites() does. */
    void commit();

    /** Throws RenderError if a write failed: exitInterrupted when the cancel
        flag stopped it, exitOutput otherwise. */
    void checkWrites() const;

    const juce::File& target() const noexcept { return targetFile; }

    /** The part of the output the stream writes through, for libsndfile's virtual I/O. */
    juce::int64 write (const void* data, juce::int64 bytes);
    juce::int64 seek (juce::int64 offset, int whence);
    juce::int64 position() const noexcept { return written; }
    juce::int64 length() const noexcept { return size; }

private:
    class Stream;

    [[noreturn]] void fail (const juce::String& why) const;
    void openTemporary();
    void openStream (const CancelFlag* cancel);
    void removeTemporary() noexcept;
    void closeStream() noexcept;

    juce::File targetFile;
    OutputDestination destination;
    std::string temporaryPath;
    std::unique_ptr<TemporaryFileRegistration> registration;
    const CancelFlag* cancelFlag = nullptr;
    int descriptor = -1;
    bool seekable = true;
    bool committed = false;
    int failure = 0; // the errno of the first failed write
    std::optional<int> flagsToRestore;
    juce::int64 written = 0, size = 0;
    juce::int64 origin = 0; // where the output starts in its file
    std::unique_ptr<juce::OutputStream> out;
};
} // namespace velatone::render
