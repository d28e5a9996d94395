#pragma once

// The talk suites' evaluation: what speech and music alone made a receiver
// hear (talk-off), and how many keys it still heard over them (talk-down).

#include "evaluate.h"

#include <ostream>
#include <span>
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

/** Q.24's figures, and the level at which they are quoted. */
std::span<const TalkOffFigure> q24TalkOffFigures() noexcept;
inline constexpr double kTalkOffFigureLevelDbm0 = -15.0;

/** The false digits a receiver heard in one condition of a talk-off suite,
    and the channel time behind them. */
struct TalkOffCondition
{
    juce::String property, codec, material; // material empty: every material
    double value = 0.0;
    double seconds = 0.0;
    int files = 0;
    juce::String heard; // every false key, in file order

    double hours() const { return seconds / 3600.0; }
    /** False digits per hour, and its exact 95 % upper bound; 0 with no hours. */
    double perHour() const;
    double boundPerHour() const;
    /** How many of the false keys `keys` holds. */
    int countOf (std::string_view keys) const;
};

/** Every condition of a talk-off evaluation, each level and codec with every
    material together, in the manifest's order. */
std::vector<TalkOffCondition> talkOffTotals (const EvaluationRecords& records);

/** Prints, for each level, codec and material, the false digits per hour of
    channel time with their bound, the totals against Q.24's figures, and
    every false digit with its file and time. */
void reportTalkOff (const EvaluationRecords& records, std::ostream& out);

/** Prints, per property and codec, the share of the keys heard at each ratio
    and the ratios where it falls under 100 % and under 50 %. */
void reportTalkDown (const EvaluationRecords& records, const SuiteLimits& suite, std::ostream& out);
} // namespace velatone::render::suite
