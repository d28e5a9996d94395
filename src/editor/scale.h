#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

namespace velatone
{
//==============================================================================
/** The editor's size: its 1200 x 680 layout drawn at one of a few fixed scales. */
namespace editorScale
{
    /** In percent of the layout's size. */
    inline constexpr std::array<int, 5> kPercents { 100, 125, 150, 175, 200 };
    inline constexpr int kDefaultPercent = 100;

    /** The scale that `text` names: one of kPercents written as a whole number;
        nullopt for anything else. */
    std::optional<int> parse (const juce::String& text);

    /** `percent` when it is one of kPercents, else kDefaultPercent. */
    int validated (int percent) noexcept;

    inline float factorOf (int percent) noexcept { return (float) percent / 100.0f; }
} // namespace editorScale

//==============================================================================
/** The scale at which the editor opens, which the processor keeps for it. It is
    saved with the plug-in's state and, in the standalone application, also in the
    application's settings, so that the application opens at the last scale.

    Where the two disagree: the settings name the scale the application starts at.
    The application restores its last session by itself before its window opens,
    and that session does not override the settings (one saved by an older version
    holds no scale at all); only when the settings hold no valid scale does it
    apply. A state loaded into the open window wins, and the settings follow it.

    The editor's menu and a restore set it, the editor and a save read it; a host
    may restore off the message thread, hence the atomic. The audio thread never
    touches it. The settings are only used on the message thread: the application
    restores and loads states there.
*/
class EditorScale
{
public:
    /** `standaloneSettings` are the application's settings, or nullptr in a plug-in;
        a valid scale there is where this starts. */
    explicit EditorScale (juce::PropertySet* standaloneSettings);

    /** The running standalone application's settings; nullptr in a plug-in. */
    static juce::PropertySet* findStandaloneSettings();

    /** One of editorScale::kPercents. */
    int percent() const noexcept { return current.load (std::memory_order_relaxed); }

    /** The user's choice, remembered in the settings too; a percent outside the set counts as 100. */
    void choose (int percent);

    /** Takes the scale a restored state names (100 when it names none or a wrong
        one); `editorIsOpen` tells a load into the open window from the application's
        own restore at its start. */
    void restore (const juce::var& saved, const std::function<bool()>& editorIsOpen);

    /** The name under which the scale is kept in the application's settings. */
    static constexpr const char* kSettingsKey = "editorScale";

private:
    juce::PropertySet* settings;
    std::atomic<int> current { editorScale::kDefaultPercent };
    bool settingsNameTheScale = false;
};

} // namespace velatone
