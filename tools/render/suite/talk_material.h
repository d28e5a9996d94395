#pragma once

// The recordings the talk suites play on the line: the telephone prompts and
// the hold music that Debian packages under free licences, where the packages
// install them, or a folder of the user's own.

#include "render_app.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace velatone::render::suite
{
enum class MaterialKind
{
    speech,
    music,
};

/** A package's recordings: read where it installs them, never copied. */
struct PackagedMaterial
{
    std::string_view name; // the folder's name, which the suite's file names use
    std::string_view folder;
    std::string_view package;
    MaterialKind kind;
};

inline constexpr std::array<PackagedMaterial, 6> kPackagedMaterial { {
    { "en_US_f_Allison", "/usr/share/asterisk/sounds/en_US_f_Allison", "asterisk-core-sounds-en-wav", MaterialKind::speech },
    { "es_MX_f_Allison", "/usr/share/asterisk/sounds/es_MX_f_Allison", "asterisk-core-sounds-es-wav", MaterialKind::speech },
    { "fr_CA_f_June", "/usr/share/asterisk/sounds/fr_CA_f_June", "asterisk-core-sounds-fr-wav", MaterialKind::speech },
    { "it_IT_m_Carlo", "/usr/share/asterisk/sounds/it_IT_m_Carlo", "asterisk-core-sounds-it-wav", MaterialKind::speech },
    { "ru_RU_f_IvrvoiceRU", "/usr/share/asterisk/sounds/ru_RU_f_IvrvoiceRU", "asterisk-core-sounds-ru-wav", MaterialKind::speech },
    { "moh", "/usr/share/asterisk/moh", "asterisk-moh-opsound-wav", MaterialKind::music },
} };

/** One folder of recordings. */
struct MaterialSource
{
    juce::File folder;
    juce::String name;
    MaterialKind kind = MaterialKind::speech;
};

/** The user's folder, taken as speech, or else every packaged folder that is installed. */
std::vector<MaterialSource> materialSources (const std::optional<juce::File>& userFolder);

/** One recording, ready to be played on the line. */
struct Recording
{
    juce::File file;
    juce::String material; // its source's name
    juce::String name;     // its path inside the source's folder, without the extension
    MaterialKind kind = MaterialKind::speech;
    double seconds = 0.0;
};

/** What findRecordings could not use. */
struct SkippedRecording
{
    juce::File file;
    juce::String why;
};

/** Every regular file under each source's folder (sub-folders included, hidden
    files and symbolic links left out) that libsndfile reads and in which
    something is active enough to measure a level, in the order of their
    names. Throws RenderError: exitInput when no source holds any such
    recording, exitInterrupted when `cancel` rises. */
std::vector<Recording> findRecordings (const std::vector<MaterialSource>& sources, std::vector<SkippedRecording>& skipped, const CancelFlag* cancel);
} // namespace velatone::render::suite
