/*
 * Turns the evaluated records into text maps. For each grid in the limits, reportWindow picks the
 * records whose property is the grid's name, groups them by codec and hands each group to
 * printGrid. That places the records on the grid's two sweeps, prints a character per point
 * through mark, and then passes the points on each reference line to describeSweep. The groups
 * hold pointers into the caller's records, so those must stay in place until the report is
 * printed.
 */
#include "evaluate_window.h"

#include <cmath>
#include <map>

namespace velatone::render::suite
{
namespace
{
    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }

    // The tolerance lets a recorded value match a sweep value that differs from it only by
    // floating-point rounding; with an exact comparison such a point would drop off the map.
    bool same (double a, double b) { return std::abs (a - b) < 1.0e-9; }

    /** One character a point: what the receiver heard, capitals against the verdict. */
    char mark (const Outcome& o)
    {
        char c = '?';
        switch (o.result)
        {
            case Result::accepted: c = 'a'; break;
            case Result::rejected: c = '.'; break;
            case Result::other: c = 'o'; break;
            case Result::failed: c = 'f'; break;
        }
        if (! o.contradicts)
            return c;
        // A dot has no capital, so R stands in for it; the letters just change case, as in A for
        // an acceptance against the verdict.
        return c == '.' ? 'R' : (char) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) c);
    }

    void printGrid (const PropertyGrid& grid, const SuiteLimits& suite, const juce::String& codec, const std::vector<const FileRecord*>& points, std::ostream& out)
    {
        const auto& across = suite.property (grid.across);
        const auto& down = suite.property (grid.down);
        const auto xs = sweepValues (across), ys = sweepValues (down);
        std::map<std::pair<size_t, size_t>, const FileRecord*> at;
        // A value that is not in the sweep gets the index one past the end. The drawing loops stop
        // before it, so such a point is left off the map instead of landing in a wrong cell.
        const auto indexOf = [] (const std::vector<double>& values, double v)
        {
            for (size_t i = 0; i < values.size(); ++i)
                if (same (values[i], v))
                    return i;
            return values.size();
        };
        // Keys are (column, row). If two records share a cell, the later one replaces the earlier.
        for (const auto* r : points)
            at[{ indexOf (xs, r->file.value), indexOf (ys, r->file.secondValue.value_or (0.0)) }] = r;

        out << "\n  " << codec << ": " << text (down.property) << " (" << text (down.unit) << ") down, " << text (across.property) << " (" << text (across.unit)
            << ") across, from " << valueText (xs.front()) << " to " << valueText (xs.back()) << "\n";
        // Counts down so that the last down value is the top line. The test comes before the
        // decrement, so with three values the rows are 2, 1, 0 and the unsigned counter ends the
        // loop before it could wrap.
        for (size_t row = ys.size(); row-- > 0;)
        {
            out << "  " << valueText (ys[row]).paddedLeft (' ', 6) << "  ";
            for (size_t column = 0; column < xs.size(); ++column)
            {
                const auto found = at.find ({ column, row });
                // The box is worked out for no codec, so it is the same on every codec's map,
                // while the capitals come from each record's own outcome.
                const auto inBox = suite.verdictFor (grid, xs[column], ys[row], telephony::Codec::none) == Verdict::accept;
                // Each cell is three characters wide, boxed or not, which keeps the columns
                // aligned; a point without a record stays blank.
                out << (inBox ? '[' : ' ') << (found == at.end() ? ' ' : mark (found->second->outcome)) << (inBox ? ']' : ' ');
            }
            out << "\n";
        }

        // Along each axis through the other's reference: where it starts rejecting.
        for (const auto& [axis, other] : { std::pair { &across, &down }, std::pair { &down, &across } })
        {
            // The first pass keeps points whose second value is the down reference and sweeps the
            // across value; the second pass swaps the two roles.
            std::vector<SweepPoint> line;
            for (const auto* r : points)
            {
                const auto value = axis == &across ? r->file.value : r->file.secondValue.value_or (0.0);
                const auto otherValue = axis == &across ? r->file.secondValue.value_or (0.0) : r->file.value;
                if (same (otherValue, other->reference))
                    line.push_back ({ value, r->outcome.result });
            }
            if (line.empty())
                continue;
            out << "  " << text (axis->property) << " at " << text (other->property) << " " << valueText (other->reference) << ": "
                << describeSweep (std::move (line), *axis).joinIntoString ("\n    ") << "\n";
        }
    }
} // namespace

void reportWindow (const EvaluationRecords& records, const SuiteLimits& suite, std::ostream& out)
{
    out << "Each map is what the receiver heard over a grid of two properties: a accepted (every key as dialled),\n"
           ". rejected (none), o other keys, f failed; a capital (R for a rejection) marks a result against the\n"
           "verdict, and [ ] the points the limits accept on a clean line.\n";
    for (const auto& grid : suite.grids)
    {
        const auto name = grid.name();
        std::vector<juce::String> codecs;
        std::map<juce::String, std::vector<const FileRecord*>> byCodec;
        for (const auto& r : records.files)
        {
            if (r.file.property != name)
                continue;
            // The vector keeps the codecs in the order the records first name them, whereas
            // iterating the map would sort them by name.
            if (std::find (codecs.begin(), codecs.end(), r.file.codec) == codecs.end())
                codecs.push_back (r.file.codec);
            byCodec[r.file.codec].push_back (&r);
        }
        if (codecs.empty())
            continue;
        out << "\n"
            << name << ": " << text (grid.meaning) << "\n";
        for (const auto& codec : codecs)
            printGrid (grid, suite, codec, byCodec[codec], out);
    }
}
} // namespace velatone::render::suite
