#include "programs/preset_folder.h"

#include "state/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velatone::presets
{
namespace
{
    constexpr const char* kProgramFolder = "velatone";
    constexpr const char* kPresetsFolder = "presets";
    constexpr const char* kTemporaryPrefix = ".save-";
    /** Tries at a fresh temporary name before giving up: only another writer
        that picked the same random name makes one fail. */
    constexpr int kTemporaryNameTries = 8;
    constexpr mode_t kReadWriteForAll = 0666; // less the umask, as any new file

    juce::String systemReason() { return juce::String (std::strerror (errno)); }
    juce::String quotedName (const juce::String& name) { return "\"" + name + "\""; }

    bool isControl (juce::juce_wchar c) { return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029; }

    using Outcome = Folder::Outcome;
    Outcome done (const juce::String& name) { return { Outcome::Result::done, name, {} }; }
    Outcome failed (const juce::String& name, const juce::String& message) { return { Outcome::Result::failed, name, message }; }
    Outcome exists (const juce::String& name) { return { Outcome::Result::exists, name, "A preset named " + quotedName (name) + " exists already." }; }

    /** Writes all of `bytes` to a new file; false with errno set when it could not. */
    bool writeAll (int fd, const char* bytes, size_t size)
    {
        while (size > 0)
        {
            const auto n = ::write (fd, bytes, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes += n;
            size -= (size_t) n;
        }
        return true;
    }

    /** Makes a rename in `folder` last through a crash of the machine. */
    void syncFolder (const juce::File& folder)
    {
        const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
        {
            ::fsync (fd);
            ::close (fd);
        }
    }

    /** A new hidden file in `folder` holding `text`, flushed to the disk; an
        invalid file when it could not be written (errno says why). */
    juce::File writeTemporary (const juce::File& folder, const juce::String& text)
    {
        juce::Random random;
        for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt)
        {
            const auto file = folder.getChildFile (kTemporaryPrefix + juce::String::toHexString (random.nextInt64()) + ".tmp");
            const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kReadWriteForAll);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                return {};

            const auto* utf8 = text.toRawUTF8();
            const auto written = writeAll (fd, utf8, std::strlen (utf8)) && ::fsync (fd) == 0;
            const auto error = errno;
            const auto closed = ::close (fd) == 0;
            if (written && closed)
                return file;
            ::unlink (file.getFullPathName().toRawUTF8());
            errno = written ? EIO : error;
            return {};
        }
        errno = EEXIST;
        return {};
    }
} // namespace

//==============================================================================
juce::File userFolder()
{
    // An XDG variable that holds a relative path is to be ignored.
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath (dataHome) ? juce::File (dataHome)
                                                            : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return base.getChildFile (kProgramFolder).getChildFile (kPresetsFolder);
}

juce::String sanitisedName (const juce::String& name)
{
    juce::String kept;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '/' || c == '\\')
            kept += '-';
        else if (! isControl (c))
            kept += c;
    }

    // No hidden files, nor "." and "..".
    kept = kept.trimCharactersAtStart (". \t").trimEnd();
    if (kept.length() > kMaxNameLength)
        kept = kept.substring (0, kMaxNameLength).trimEnd();
    return kept;
}

Reading readFile (const juce::File& file)
{
    using Fault = state::FileReading::Fault;
    const auto bytes = state::readRegularFile (file, kMaxFileBytes);
    Reading reading;
    switch (bytes.fault)
    {
        case Fault::none: return fromText (bytes.bytes);
        case Fault::cannotOpen:
            reading.problem = ! file.exists() ? juce::String ("there is no such file") : "it cannot be read (" + bytes.detail + ")";
            break;
        case Fault::readFailed:
        case Fault::cancelled: reading.problem = "it cannot be read (" + bytes.detail + ")"; break;
        case Fault::folder: reading.problem = "it is a folder"; break;
        case Fault::notRegular: reading.problem = "it is no regular file (a FIFO, a device or a socket)"; break;
        case Fault::tooLarge: reading.problem = "it is larger than the " + juce::String ((int) (kMaxFileBytes >> 10)) + " KiB a preset may have"; break;
    }
    return reading;
}

//==============================================================================
Folder::Folder (juce::File location)
    : folder (std::move (location))
{
}

juce::StringArray Folder::names() const
{
    juce::StringArray found;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + kExtension, juce::File::FollowSymlinks::no))
    {
        const auto name = file.getFileName().dropLastCharacters ((int) std::strlen (kExtension));
        if (name.isNotEmpty() && name == sanitisedName (name))
            found.add (name);
    }
    // An index breaks ties between names that differ in case alone, so the order never depends on the folder's.
    std::vector<int> order ((size_t) found.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = (int) i;
    std::sort (order.begin(), order.end(), [&found] (int a, int b)
               {
                   const auto byName = found[a].compareNatural (found[b]);
                   if (byName != 0)
                       return byName < 0;
                   const auto exactly = found[a].compare (found[b]);
                   return exactly != 0 ? exactly < 0 : a < b; });

    juce::StringArray sorted;
    for (const auto i : order)
        sorted.add (found[i]);
    return sorted;
}

juce::File Folder::fileFor (const juce::String& name) const
{
    return folder.getChildFile (sanitisedName (name) + kExtension);
}

Folder::Outcome Folder::save (const juce::String& requested, const Sound& sound, bool overwrite) const
{
    const auto name = sanitisedName (requested);
    if (name.isEmpty())
        return failed (name, "A preset needs a name.");
    if (! overwrite && fileFor (name).exists())
        return exists (name);

    if (const auto made = folder.createDirectory(); made.failed())
        return failed (name, "Cannot make the preset folder " + folder.getFullPathName() + ": " + made.getErrorMessage());

    const auto temporary = writeTemporary (folder, toText (sound));
    if (temporary == juce::File())
        return failed (name, "Cannot save " + quotedName (name) + " in " + folder.getFullPathName() + ": " + systemReason());

    auto outcome = moveIntoPlace (temporary, name, overwrite, "Cannot save " + quotedName (name) + " in " + folder.getFullPathName());
    if (! outcome.ok())
        ::unlink (temporary.getFullPathName().toRawUTF8());
    return outcome;
}

Folder::Outcome Folder::rename (const juce::String& from, const juce::String& to, bool overwrite) const
{
    const auto oldName = sanitisedName (from);
    const auto name = sanitisedName (to);
    if (name.isEmpty())
        return failed (name, "A preset needs a name.");
    if (! fileFor (oldName).existsAsFile())
        return failed (name, "There is no preset named " + quotedName (oldName) + ".");
    if (name == oldName)
        return done (name);
    return moveIntoPlace (fileFor (oldName), name, overwrite, "Cannot rename " + quotedName (oldName) + " to " + quotedName (name));
}

Folder::Outcome Folder::remove (const juce::String& requested) const
{
    const auto name = sanitisedName (requested);
    const auto file = fileFor (name);
    if (name.isEmpty() || ! file.existsAsFile())
        return failed (name, "There is no preset named " + quotedName (name) + ".");
    if (::unlink (file.getFullPathName().toRawUTF8()) != 0)
        return failed (name, "Cannot delete " + quotedName (name) + ": " + systemReason());
    syncFolder (folder);
    return done (name);
}

Folder::Outcome Folder::moveIntoPlace (const juce::File& from, const juce::String& name, bool overwrite, const juce::String& failure) const
{
    const auto target = fileFor (name);
    const auto* source = from.getFullPathName().toRawUTF8();
    const auto* destination = target.getFullPathName().toRawUTF8();

    // Without overwriting, the check and the move are one step, so that a
    // preset saved meanwhile by another window is never replaced unasked.
    auto moved = overwrite ? ::rename (source, destination) : ::renameat2 (AT_FDCWD, source, AT_FDCWD, destination, RENAME_NOREPLACE);
    if (! overwrite && moved != 0 && (errno == EINVAL || errno == ENOSYS))
    {
        // A file system that cannot refuse to replace: look first.
        if (target.exists())
            return exists (name);
        moved = ::rename (source, destination);
    }
    if (moved != 0)
    {
        if (errno == EEXIST)
            return exists (name);
        const auto why = errno == EISDIR || target.isDirectory() ? juce::String ("a folder has its name") : systemReason();
        return failed (name, failure + ": " + why);
    }
    syncFolder (folder);
    return done (name);
}
} // namespace velatone::presets
