#pragma once

// The window suite's evaluation: what a receiver made of each point of each
// grid, as a map, and where it started accepting and rejecting along each
// axis through the other's reference.

#include "evaluate.h"

#include <ostream>

namespace velatone::render::suite
{
/** Prints, per grid and codec, a map of the results over the grid's two
    values with the accept box marked, and along each axis through the
    other's reference where the receiver accepted and rejected. */
void reportWindow (const EvaluationRecords& records, const SuiteLimits& suite, std::ostream& out);
} // namespace velatone::render::suite
