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

/** Every result, in the order the report lists them. */
inline constexpr std::array<Result, 4> kResults { Result::accepted, Result::rejected, Result::other, Result::failed };

std::string_view nameOf (Result result) noexcept;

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

/** The keys a file's verdict asks a receiver to hear: all that it carries
    for "accept", what is left of them for "reject", none for "no digits";
    nothing for "either", which asks nothing. */
std::optional<juce::String> expectedKeys (const SuiteFile& file);

/** One file of an evaluation: the manifest's row and what the receiver made of it. */
struct FileRecord
{
    SuiteFile file;
    Outcome outcome;

    /** Of the keys the file carries (heardIfAccepted), how many were heard. */
    int keysHeardOfCarried() const;
};

/** A receiver's evaluation of one suite: the one set of records that the
    printed tables, results.json and the report are all made from. */
struct EvaluationRecords
{
    juce::String suite;
    juce::String receiver;            // as --receiver named it
    juce::String receiverDescription; // as the receiver describes itself
    juce::String folder;              // the suite's
    juce::Time started;
    double seconds = 0.0; // the time the receiver took over every file
    std::vector<FileRecord> files;
    std::vector<ChannelTime> channelTime; // the talk-off suite's hours, from its manifest

    int contradictions() const;
    int failures() const;
};

/** A value of a sweep, and what the receiver made of the file sent at it. */
struct SweepPoint
{
    double value;
    Result result;
};

/** Where the receiver accepted and rejected along one sweep, against the
    limits: a line for each side of the reference that the sweep has, as
    "below 0: accepted to -2% (must: -1.5%), rejected from -3% (must: -3.5%)". */
juce::StringArray describeSweep (std::vector<SweepPoint> points, const PropertyLimits& limits);

/** What to evaluate, and how. */
struct Evaluation
{
    juce::File folder;     // the suite's, with its manifest.json
    juce::String receiver; // as makeReceiver takes it
    int jobs = 1;          // files heard at once
    ProgramLimits program; // a receiver program's time limit, and the flag that interrupts the evaluation
};

/** Hears every file of the suite in `evaluation.folder` with its receiver on
    `jobs` threads. Throws RenderError for a manifest it cannot read (see
    readManifest) or a receiver it cannot make, and exitInterrupted once every
    receiver has stopped when the cancel flag rises. */
EvaluationRecords hearSuite (const Evaluation& evaluation);

/** Prints a table per swept property (or grid) with where the receiver
    started accepting and rejecting against the limits, then every file whose
    result contradicts its verdict. Returns exitOk, exitVerifyMismatch when
    something contradicts, or exitFailure when the receiver failed on a file,
    with a line on `err` for either. */
int printEvaluation (const EvaluationRecords& records, std::ostream& out, std::ostream& err);
} // namespace velatone::render::suite
