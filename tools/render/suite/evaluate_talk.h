#pragma once

// The talk suites' evaluation: what speech and music alone made a receiver
// hear (talk-off), and how many keys it still heard over them (talk-down).

#include "evaluate.h"

#include <ostream>
#include <vector>

namespace velatone::render::suite
{
/** The exact upper bound of a Poisson mean, at `confidence` (one-sided),
    after `count` events: with none, -ln (1 - confidence), 3.0 at 95 %. */
double poissonUpperBound (int count, double confidence = 0.95);

/** The exact lower bound, the same way: 0 with none. */
double poissonLowerBound (int count, double confidence = 0.95);

/** Q.24's figures for talk-off, as false digits per hour of speech. */
struct TalkOffFigure
{
    std::string_view text;
    double perHour;
    std::string_view keys; // the keys the figure counts
};

/** Prints, for each level, codec and material, the false digits per hour of
    channel time with their bound, the totals against Q.24's figures, and
    every false digit with its file and time. */
void reportTalkOff (const Manifest& manifest, const std::vector<Outcome>& outcomes, std::ostream& out);

/** Prints, per property and codec, the share of the keys heard at each ratio
    and the ratios where it falls under 100 % and under 50 %. */
void reportTalkDown (const Manifest& manifest, const SuiteLimits& suite, const std::vector<Outcome>& outcomes, std::ostream& out);
} // namespace velatone::render::suite
