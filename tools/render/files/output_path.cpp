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

    /** `path` with every symbolic link at its end followed, as open() would
        follow them; the folders above are left as they are. */
    std::string followLinks (const juce::File& target, std::string path)
    {
        for (int i = 0; i < kMaxLinksFollowed; ++i)
        {
            struct stat info
            {
            };
            if (::lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
                return path;

            std::string link (PATH_MAX, '\0');
            const auto length = ::readlink (path.c_str(), link.data(), link.size());
            if (length < 0)
                outputError (target, std::strerror (errno));
            link.resize ((size_t) length);
            path = link.front() == '/' ? link : parentOf (path) + "/" + link;
        }
        outputError (target, "its symbolic links lead round in a loop");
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

    d.path = followLinks (target, target.getFullPathName().toStdString());
    struct stat info
    {
    };
    if (::stat (d.path.c_str(), &info) != 0)
    {
        if (errno != ENOENT)
            outputError (target, std::strerror (errno));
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

    std::string path = file.getFullPathName().toStdString();
    try
    {
        path = followLinks (file, path);
    }
    catch (const RenderError&)
    {
        return path; // a loop of links: findDestination refuses it later
    }

    struct stat info
    {
    };
    if (::stat (path.c_str(), &info) == 0)
    {
        if (isNullDevice (info))
            return std::nullopt;
        return std::to_string (info.st_dev) + ":" + std::to_string (info.st_ino);
    }

    // Not there yet: the folder's real path and the name.
    char* folder = ::realpath (parentOf (path).c_str(), nullptr);
    if (folder == nullptr)
        return path;
    std::string key = std::string (folder) + "/" + path.substr (path.find_last_of ('/') + 1);
    std::free (folder);
    return key;
}
} // namespace velatone::render
