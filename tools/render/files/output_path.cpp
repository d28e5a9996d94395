#include "output_path.h"

#include "render_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace velatone::render
{
namespace
{
    // As the kernel counts them before it gives up with ELOOP.
    constexpr int kMaxLinksFollowed = 40;
    constexpr unsigned kNullDeviceMajor = 1, kNullDeviceMinor = 3;

    [[noreturn]] void outputError (const juce::File& target, const juce::String& why)
    {
        throw RenderError (exitOutput, "cannot write " + target.getFullPathName() + ": " + why);
    }

    std::string parentOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');
        if (slash == std::string::npos)
            return ".";
        return slash == 0 ? "/" : path.substr (0, slash);
    }

    /** Where `path` ends once every symbolic link at its end is followed, as
        open() would follow them (the folders above are left as they are), and
        what is there: `exists` is false when nothing is. */
    struct LinkEnd
    {
        std::string path;
        bool exists = false;
        int error = 0; // lstat()'s, when nothing could be seen there
        struct stat info
        {
        };
    };

    LinkEnd followLinks (const juce::File& target, std::string path)
    {
        for (int i = 0; i < kMaxLinksFollowed; ++i)
        {
            LinkEnd end { path };
            if (::lstat (path.c_str(), &end.info) != 0)
            {
                end.error = errno;
                return end;
            }
            if (! S_ISLNK (end.info.st_mode))
            {
                end.exists = true;
                return end;
            }

            std::string link (PATH_MAX, '\0');
            const auto length = ::readlink (path.c_str(), link.data(), link.size());
            if (length < 0)
                outputError (target, std::strerror (errno));
            link.resize ((size_t) length);
            path = link.front() == '/' ? link : parentOf (path) + "/" + link;
        }
        outputError (target, "its symbolic links lead round in a loop");
    }

    /** realpath() of a folder, remembered for the next call on this thread:
        a batch's rows mostly write into one folder, and realpath() asks the
        kernel about every folder on the way. */
    std::optional<std::string> realFolder (const std::string& folder)
    {
        thread_local std::string lastFolder, lastReal;
        if (! lastFolder.empty() && folder == lastFolder)
            return lastReal;
        char* real = ::realpath (folder.c_str(), nullptr);
        if (real == nullptr)
            return std::nullopt;
        lastFolder = folder;
        lastReal = real;
        std::free (real);
        return lastReal;
    }

    bool isNullDevice (const struct stat& info)
    {
        return S_ISCHR (info.st_mode) && major (info.st_rdev) == kNullDeviceMajor && minor (info.st_rdev) == kNullDeviceMinor;
    }
} // namespace

juce::File fileArgument (const juce::String& text, const juce::File& base)
{
    // "~/x" would be the home folder's x to JUCE; here it is a folder called "~".
    return base.getChildFile (text.startsWithChar ('~') ? "./" + text : text);
}

juce::File outputArgument (const juce::String& text, const juce::File& base)
{
    return text == "-" ? standardOutput() : fileArgument (text, base);
}

juce::File fileArgument (const juce::String& text)
{
    return text.startsWithChar ('/') ? juce::File (text) : fileArgument (text, juce::File::getCurrentWorkingDirectory());
}

juce::File outputArgument (const juce::String& text)
{
    return text == "-" ? standardOutput() : fileArgument (text);
}

juce::File standardOutput() { return juce::File ("/dev/stdout"); }

OutputDestination findDestination (const juce::File& target)
{
    OutputDestination d;
    if (target == standardOutput())
    {
        if (::isatty (STDOUT_FILENO))
            outputError (target, "standard output is a terminal; send it to a file or a pipe");
        struct stat info
        {
        };
        d.kind = OutputDestination::Kind::stream;
        d.isStandardOutput = true;
        d.isPipe = ::fstat (STDOUT_FILENO, &info) == 0 && (S_ISFIFO (info.st_mode) || S_ISSOCK (info.st_mode));
        return d;
    }

    const auto end = followLinks (target, target.getFullPathName().toStdString());
    d.path = end.path;
    const auto& info = end.info;
    if (! end.exists && end.error != ENOENT)
        outputError (target, std::strerror (end.error));
    if (! end.exists)
    {
        struct stat folder
        {
        };
        if (::stat (parentOf (d.path).c_str(), &folder) != 0 || ! S_ISDIR (folder.st_mode))
            outputError (target, "the folder " + juce::String (parentOf (d.path)) + " does not exist");
        return d;
    }

    if (S_ISDIR (info.st_mode))
        outputError (target, "it is a folder");
    if (! S_ISREG (info.st_mode))
    {
        d.kind = OutputDestination::Kind::stream;
        d.isPipe = S_ISFIFO (info.st_mode) || S_ISSOCK (info.st_mode);
        return d;
    }

    constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
    if ((info.st_mode & kAnyWrite) == 0 || ::access (d.path.c_str(), W_OK) != 0)
        outputError (target, "the file is read-only, and is left as it is");
    d.kind = OutputDestination::Kind::existingFile;
    d.mode = info.st_mode & 07777;
    d.owner = info.st_uid;
    d.group = info.st_gid;
    return d;
}

std::optional<std::string> destinationKey (const juce::File& file)
{
    if (file == standardOutput())
        return "standard output";

    std::optional<LinkEnd> end;
    try
    {
        end = followLinks (file, file.getFullPathName().toStdString());
    }
    catch (const RenderError&)
    {
        return file.getFullPathName().toStdString(); // a loop of links: findDestination refuses it later
    }

    if (end->exists)
    {
        if (isNullDevice (end->info))
            return std::nullopt;
        return std::to_string (end->info.st_dev) + ":" + std::to_string (end->info.st_ino);
    }

    // Not there yet: the folder's real path and the name.
    const auto& path = end->path;
    const auto folder = realFolder (parentOf (path));
    if (! folder)
        return path;
    return *folder + "/" + path.substr (path.find_last_of ('/') + 1);
}
} // namespace velatone::render
