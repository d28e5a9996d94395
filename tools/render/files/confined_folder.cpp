/*
 * Judges a relative path by walking it down from the folder, one component at a time, and returns
 * the first problem found as the end of a sentence. problemWith checks how a component is spelt
 * before problemWithComponent looks at it on disk, so a .. is refused without being looked up.
 * Nothing is opened here.
 */
#include "confined_folder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace velatone::render
{
namespace
{
    std::string resolved (const std::string& path)
    {
        char buffer[PATH_MAX];
        return ::realpath (path.c_str(), buffer) != nullptr ? std::string (buffer) : std::string();
    }

    juce::String kindOf (mode_t mode)
    {
        if (S_ISDIR (mode))
            return "a folder";
        if (S_ISFIFO (mode))
            return "a FIFO";
        if (S_ISCHR (mode) || S_ISBLK (mode))
            return "a device";
        if (S_ISSOCK (mode))
            return "a socket";
        return "something else";
    }
} // namespace

ConfinedFolder::ConfinedFolder (const juce::File& f)
    : folder (f.getFullPathName().toStdString())
    , resolvedFolder (resolved (folder))
{
}

std::optional<juce::String> ConfinedFolder::problemWith (const juce::String& relativePath) const
{
    if (relativePath.isEmpty())
        return "is empty";
    if (relativePath.startsWithChar ('/'))
        return "lies outside its folder (it is an absolute path)";

    const auto components = juce::StringArray::fromTokens (relativePath, "/", {});
    std::string path = folder;
    for (int i = 0; i < components.size(); ++i)
    {
        if (components[i] == "..")
            return "lies outside its folder (it goes up with ..)";
        if (components[i].isEmpty() || components[i] == ".")
            return "is not written plainly (it has an empty or a . component)";
        // For a/b.wav the path grows to folder/a and then folder/a/b.wav, and only the second is
        // judged as the last component.
        path += "/" + components[i].toStdString();
        if (auto problem = problemWithComponent (path, i == components.size() - 1))
            return problem;
    }
    return std::nullopt;
}

std::optional<juce::String> ConfinedFolder::problemWithComponent (const std::string& path, bool last) const
{
    const auto shownPath = juce::String (path.substr (folder.size() + 1));
    struct stat info
    {
    };
    if (::lstat (path.c_str(), &info) != 0)
    {
        // What does not exist is no way out; reading it fails on its own.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        return "cannot be looked at (" + shownPath + ": " + juce::String (std::strerror (errno)) + ")";
    }

    if (S_ISLNK (info.st_mode))
    {
        const auto target = resolved (path);
        // The added slash keeps a sibling out: when the folder resolves to /data/in, /data/input/x
        // begins with the same letters but not with /data/in/. The root already ends in its slash.
        // An empty string on either side means realpath() failed, as it does for a dangling link,
        // and counts as outside.
        const auto inside = ! target.empty() && ! resolvedFolder.empty()
                            && (target == resolvedFolder || target.starts_with (resolvedFolder == "/" ? resolvedFolder : resolvedFolder + "/"));
        if (! inside)
            return "lies outside its folder (through the symbolic link " + shownPath + ")";
        // lstat() described the link itself; stat() overwrites info with what the link leads to,
        // so that the type checks below judge the target.
        if (::stat (path.c_str(), &info) != 0)
            return "cannot be looked at (" + shownPath + ": " + juce::String (std::strerror (errno)) + ")";
    }

    if (! last && ! S_ISDIR (info.st_mode))
        return "cannot be reached (" + shownPath + " is not a folder)";
    if (last && ! S_ISREG (info.st_mode))
        return "is " + kindOf (info.st_mode) + ", not a regular file";
    return std::nullopt;
}
} // namespace velatone::render
