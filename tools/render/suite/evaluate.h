#pragma once

// Runs a receiver over every file of a suite and sets what it heard against
// the verdicts in the suite's manifest.

#include "manifest.h"
#include "receivers.h"

#include <ostream>

namespace velatone::render::suite
{
/** What a receiver's hearing of one file amounts to. */
enum class Result
{
    accepted, // it heard what the file's accept verdict asks
    rejected, // it heard what the file's reject verdict asks
    other,    // something else: some keys missing, doubled or added
    failed,   // the receiver failed on the file
};

struct Outcome
{
    Hearing hearing;
    Result result = Result::failed;
    bool contradicts = false; // the result goes against an accept or reject verdict
};

Outcome judge (const SuiteFile& file, Hearing hearing);

/** The keys one string has more of than another, in the first one's order
    ("missing 5" when a receiver dropped a key). */
juce::String keysNotIn (const juce::String& keys, const juce::String& others);

/** What to evaluate, and how. */
struct Evaluation
{
    juce::File folder;     // the suite's, with its manifest.json
    juce::String receiver; // as makeReceiver takes it
    int jobs = 1;          // files heard at once
    ProgramLimits program; // a receiver program's time limit, and the flag that interrupts the evaluation
};

/** Hears every file of the suite in `evaluation.folder` with its receiver on
    `jobs` threads, prints a table per swept property with where the receiver
    started accepting and rejecting against the limits, then every file whose
    result contradicts its verdict. Returns exitOk, exitVerifyMismatch when
    something contradicts, or exitFailure when the receiver failed on a file.
    Throws RenderError for a manifest it cannot read (see readManifest), and
    exitInterrupted once every receiver has stopped when the cancel flag rises. */
int evaluateSuite (const Evaluation& evaluation, std::ostream& out, std::ostream& err);
} // namespace velatone::render::suite
