// The window suite: the q24 reference's sixteen keys with two properties of
// the tones moved at once, over every point of a grid of both sweeps.

#include "suite_plan.h"

namespace velatone::render::suite
{
namespace
{
    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }

    bool crossesZero (const PropertyLimits& p) { return std::min (p.first, p.last) < 0.0 && std::max (p.first, p.last) > 0.0; }

    juce::String range (const PropertyLimits& p)
    {
        const auto values = sweepValues (p);
        const auto unit = text (p.unit);
        return valueText (values.front()) + " to " + valueText (values.back()) + " " + unit + " by " + valueText (p.step) + " " + unit;
    }
} // namespace

std::vector<SuiteFile> planWindowSuite (const SuiteLimits& suite)
{
    const auto keys = text (kAllKeys);
    std::vector<SuiteFile> files;
    for (auto codec : kSuiteCodecs)
    {
        for (const auto& grid : suite.grids)
        {
            const auto& across = suite.property (grid.across);
            const auto& down = suite.property (grid.down);
            const auto downValues = sweepValues (down);
            for (auto x : sweepValues (across))
            {
                for (auto y : downValues)
                {
                    SuiteFile f;
                    f.property = grid.name();
                    f.value = x;
                    f.secondValue = y;
                    f.unit = grid.unit (suite);
                    f.codec = text (telephony::codecName (codec));
                    f.verdict = suite.verdictFor (grid, x, y, codec);
                    f.digits = keys;
                    f.heardIfAccepted = keys;

                    auto swept = sweptOptions (grid.across, x);
                    swept.addArray (sweptOptions (grid.down, y));
                    f.options = toneFileOptions (keys, swept, codec, (int) files.size() + 1);

                    f.file = f.codec + "/" + text (grid.across) + "_" + valueInFileName (x, text (across.unit), crossesZero (across)) + "_"
                             + text (grid.down) + "_" + valueInFileName (y, text (down.unit), crossesZero (down)) + ".wav";
                    files.push_back (std::move (f));
                }
            }
        }
    }
    return files;
}

juce::String describeWindow (const SuiteLimits& suite)
{
    juce::String out;
    out << "suite " << text (suite.name) << ": " << text (suite.title) << "\n\n";
    out << "Each file holds the sixteen keys 123A456B789C*0#D as the q24 reference does,\n"
           "with two properties of the tones moved at once, over every point of a grid,\n"
           "once on a clean line and once through each codec (pcmu, pcma, gsm). A point\n"
           "is \"accept\" where the q24 limits accept both values, \"reject\" where they\n"
           "reject either, and \"either\" elsewhere; through GSM each value may move as\n"
           "q24 allows (see --suite q24 --describe).\n\n";
    for (const auto& grid : suite.grids)
    {
        const auto& across = suite.property (grid.across);
        const auto& down = suite.property (grid.down);
        out << grid.name() << ": " << text (grid.meaning) << "\n";
        out << "  across   " << text (across.property) << ", " << range (across) << " (" << (int) sweepValues (across).size() << " values)\n";
        out << "  down     " << text (down.property) << ", " << range (down) << " (" << (int) sweepValues (down).size() << " values)\n\n";
    }
    return out;
}
} // namespace velatone::render::suite
