#include "editor/scale.h"

#include <juce_audio_utils/juce_audio_utils.h>
// The standalone application's wrapper, for its settings: the wrapper's holder is
// found through it at run time, and only exists in the application.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <algorithm>

namespace velatone
{
std::optional<int> editorScale::parse (const juce::String& text)
{
    // Compared as text, so that no number of any size or form is ever converted.
    for (const auto percent : kPercents)
        if (text == juce::String (percent))
            return percent;
    return std::nullopt;
}

int editorScale::validated (int percent) noexcept
{
    return std::find (kPercents.begin(), kPercents.end(), percent) != kPercents.end() ? percent : kDefaultPercent;
}

//==============================================================================
EditorScale::EditorScale (juce::PropertySet* standaloneSettings)
    : settings (standaloneSettings)
{
    if (settings == nullptr)
        return;
    if (const auto saved = editorScale::parse (settings->getValue (kSettingsKey)))
    {
        current.store (*saved, std::memory_order_relaxed);
        settingsNameTheScale = true;
    }
}

juce::PropertySet* EditorScale::findStandaloneSettings()
{
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        return holder->settings.get();
    return nullptr;
}

void EditorScale::choose (int percent)
{
    const auto valid = editorScale::validated (percent);
    current.store (valid, std::memory_order_relaxed);
    if (settings != nullptr)
        settings->setValue (kSettingsKey, valid);
}

void EditorScale::restore (const juce::var& saved, const std::function<bool()>& editorIsOpen)
{
    if (settings != nullptr && settingsNameTheScale && ! editorIsOpen())
        return;
    choose (editorScale::parse (saved.toString()).value_or (editorScale::kDefaultPercent));
}

} // namespace velatone
