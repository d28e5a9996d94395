#pragma once

// A suite's manifest: one row per file with what was varied, the keys it
// holds and the verdict a receiver should reach, written twice with the same
// content, as manifest.csv for spreadsheets and manifest.json for programs.

#include "suite_plan.h"

#include <vector>

namespace velatone::render::suite
{
inline constexpr const char* kManifestCsv = "manifest.csv";
inline constexpr const char* kManifestJson = "manifest.json";

struct Manifest
{
    juce::String suite;
    std::vector<SuiteFile> files;
};

juce::String toCsv (const Manifest& manifest);
juce::String toJson (const Manifest& manifest);

/** Reads manifest.json in `folder`. Throws RenderError (exitInput) when it is
    missing or is not a suite's manifest. */
Manifest readManifest (const juce::File& folder);

/** A command line as a shell would take it back: words with spaces or quotes in single quotes. */
juce::String quotedCommandLine (const juce::StringArray& words);
} // namespace velatone::render::suite
