#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace velatone::render
{
/** A command line as posix_spawn and exec take it: each word NUL-terminated
    and a null pointer after the last, valid while this lives. */
class ArgumentVector
{
public:
    explicit ArgumentVector (const juce::StringArray& args)
    {
        for (const auto& a : args)
            words.push_back (a.toStdString());
        for (auto& w : words)
            pointers.push_back (w.data());
        pointers.push_back (nullptr);
    }

    ArgumentVector (const ArgumentVector&) = delete;
    ArgumentVector& operator= (const ArgumentVector&) = delete;

    const char* program() const noexcept { return words.empty() ? "" : words.front().c_str(); }
    char* const* argv() const noexcept { return pointers.data(); }

private:
    std::vector<std::string> words;
    std::vector<char*> pointers;
};
} // namespace velatone::render
