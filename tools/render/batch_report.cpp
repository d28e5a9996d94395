#include "batch_report.h"

#include "files/shown_text.h"
#include "render_options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace velatone::render
{
namespace
{
    constexpr const char* kErrorPrefix = "velatone-render: ";
}

BatchReport::BatchReport (const juce::String& f, std::ostream& o, std::ostream& e)
    : file (f)
    , out (o)
    , err (e)
{
}

juce::String BatchReport::location (int line) const { return file + ":" + juce::String (line) + ":"; }

void BatchReport::record (int status)
{
    worst = std::max (worst, status);
    if (status != exitOk)
        ++failed;
}

void BatchReport::badRow (int line, const juce::String& message)
{
    const std::scoped_lock hold (lock);
    record (exitUsage);
    bar.clear();
    err << kErrorPrefix << shownMessage (location (line) + " " + message) << "\n";
}

void BatchReport::rowDone (int line, int status, const std::string& output, const std::string& errors)
{
    const std::scoped_lock hold (lock);
    record (status);
    bar.clear();

    if (! output.empty())
    {
        out << "== " << location (line).dropLastCharacters (1) << " ==\n"
            << output;
        out.flush();
    }
    // Each of the render's lines, with the row's place after the program's name.
    for (const auto& text : juce::StringArray::fromLines (juce::String::fromUTF8 (errors.data(), (int) errors.size())))
    {
        if (text.isEmpty())
            continue;
        const auto message = text.startsWith (kErrorPrefix) ? text.substring ((int) std::strlen (kErrorPrefix)) : text;
        err << kErrorPrefix << shownMessage (location (line) + " " + message) << "\n";
    }
    err.flush();
}

void BatchReport::showProgress (double rowsDone, int rows)
{
    const std::scoped_lock hold (lock);
    char detail[64] = {};
    std::snprintf (detail, sizeof (detail), "%d/%d rows", (int) rowsDone, rows);
    bar.update (rows > 0 ? rowsDone / rows : 1.0, detail);
}

int BatchReport::worstStatus() const
{
    const std::scoped_lock hold (lock);
    return worst;
}

void BatchReport::finish (int rows)
{
    const std::scoped_lock hold (lock);
    bar.clear();
    if (failed > 0)
        err << kErrorPrefix << file << ": " << failed << " of " << rows << " rows failed\n";
}
} // namespace velatone::render
