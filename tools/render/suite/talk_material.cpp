#include "talk_material.h"

#include "files/mono_audio.h"
#include "render_error.h"
#include "telephony/speech_level.h"

#include <algorithm>

namespace velatone::render::suite
{
namespace
{
    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }

    bool hidden (const juce::File& file, const juce::File& folder)
    {
        for (auto f = file; f != folder && f != f.getParentDirectory(); f = f.getParentDirectory())
            if (f.getFileName().startsWithChar ('.'))
                return true;
        return false;
    }

    /** The regular files under `folder`, in the order of their paths. */
    std::vector<juce::File> filesUnder (const juce::File& folder)
    {
        std::vector<juce::File> files;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        {
            const auto& file = entry.getFile();
            if (! file.isSymbolicLink() && ! hidden (file, folder))
                files.push_back (file);
        }
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFullPathName().compare (b.getFullPathName()) < 0; });
        return files;
    }
} // namespace

std::vector<MaterialSource> materialSources (const std::optional<juce::File>& userFolder)
{
    if (userFolder)
        return { { *userFolder, userFolder->getFileName(), MaterialKind::speech } };
    std::vector<MaterialSource> sources;
    for (const auto& m : kPackagedMaterial)
        if (const juce::File folder (text (m.folder)); folder.isDirectory())
            sources.push_back ({ folder, text (m.name), m.kind });
    return sources;
}

std::vector<Recording> findRecordings (const std::vector<MaterialSource>& sources, std::vector<SkippedRecording>& skipped, const CancelFlag* cancel)
{
    std::vector<Recording> recordings;
    for (const auto& source : sources)
    {
        for (const auto& file : filesUnder (source.folder))
        {
            if (cancel != nullptr && cancel->load())
                throw RenderError (exitInterrupted, "interrupted");
            juce::String error;
            const auto audio = readMonoAudio (file, cancel, error);
            if (! audio || ! (audio->sampleRate > 0.0))
            {
                skipped.push_back ({ file, error.isNotEmpty() ? error : juce::String ("it has no sample rate") });
                continue;
            }
            // The line scales each recording to its active level: one with nothing active has none.
            if (! telephony::measureSpeechLevel (audio->samples, audio->sampleRate))
            {
                skipped.push_back ({ file, "nothing in it is loud enough to measure its active level" });
                continue;
            }
            const auto relative = file.getRelativePathFrom (source.folder);
            const auto name = relative.upToLastOccurrenceOf (".", false, false);
            recordings.push_back ({ file, source.name, name.isNotEmpty() ? name : relative, source.kind,
                                    (double) audio->samples.size() / audio->sampleRate });
        }
    }
    if (recordings.empty())
    {
        juce::StringArray packages;
        for (const auto& m : kPackagedMaterial)
            packages.add (text (m.package));
        throw RenderError (exitInput, sources.empty() ? "no recordings to play: install " + packages.joinIntoString (", ")
                                                            + " (scripts/install-deps.sh does), or give --material DIR"
                                                      : "no recording that libsndfile reads and that holds anything loud enough to measure in "
                                                            + sources.front().folder.getFullPathName()
                                                            + (sources.size() > 1 ? " or the other folders" : ""));
    }
    return recordings;
}
} // namespace velatone::render::suite
