#include "render_engine.h"

#include "dsp/codec_stage.h"
#include "dsp/loop_pulses.h"
#include "dtmfvoice.h"
#include "files/input_file.h"
#include "parameter_views.h"
#include "programs/preset_folder.h"
#include "sequencer/patterns.h"
#include "state_reader.h"

#include <cmath>
#include <map>

namespace velatone::render
{
namespace
{
    constexpr int kBlockSize = 512;
    // Rendered and thrown away before the number, so that the smoothed effect
    // values reach what the options set instead of ramping in the first tone.
    constexpr double kPreRollSeconds = 0.1;
    constexpr int kMaxSequencerSteps = ArpSlot::kMaxSteps;
    constexpr double kMidiTempoForExactTiming = 120.0;
    constexpr float kKeyVelocity = 1.0f;

    juce::int64 samplesFor (double ms, double sampleRate) { return (juce::int64) std::llround (ms * 0.001 * sampleRate); }

    juce::String rangeText (const juce::RangedAudioParameter& p)
    {
        const auto& range = p.getNormalisableRange();
        auto text = juce::String (range.start) + " to " + juce::String (range.end);
        if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p))
            text += " (" + choice->choices.joinIntoString (", ") + ")";
        else if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr)
            text = "on or off";
        return text;
    }

    juce::String simplified (const juce::String& s) { return s.toLowerCase().removeCharacters (" -_"); }
} // namespace

juce::String dialledNumber (signalling::System system, const juce::String& number)
{
    juce::String keys;
    for (auto p = number.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        keys += c < 0x80 ? (juce::juce_wchar) signalling::keypadCharacterOf (system, (char) c) : c;
    }
    return keys;
}

std::vector<NumberStep> parseNumber (const juce::String& number)
{
    std::vector<NumberStep> steps;
    patterns::StepReader reader (number);
    for (ArpStep step; reader.read (step);)
        steps.push_back ({ step.isRest ? -1 : step.keyIndex, step.isTie, step.label });
    return steps;
}

//==============================================================================
Renderer::Renderer (const RenderOptions& options)
    : processor (std::make_unique<Processor> (Processor::Hosting::offline))
    , rate (options.sampleRate)
    , channels (options.numChannels)
    , sequencer (options.timing == Timing::Sequencer)
{
    if (channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        if (! processor->setBusesLayout (mono))
            throw RenderError (exitFailure, "the processor refused a mono output");
    }

    if (options.stateFile != juce::File())
        loadState (options.stateFile);
    if (options.program)
        applyProgram (*options.program);

    // Offline, the oversampler waits until the parameters are final, after the
    // first block (see the pre-roll below): a render that never saturates need not build it.
    processor->setRateAndBufferSizeDetails (rate, kBlockSize);
    processor->prepareToPlay (rate, kBlockSize);
    block.setSize (channels, kBlockSize);
    midi.ensureSize (65536);

    // The first block re-applies the current program to its seven parameters; an
    // empty one lets that happen before the options change any of them.
    processSilently (0);

    if (options.preset)
        applyPreset (*options.preset);

    for (const auto& setting : options.settings)
        applySetting (setting);

    // The number as the chosen system reads it: its letters for KP, ST and the
    // like become the keys that send them.
    system = valueOf<signalling::System, params::signalling>();
    const auto number = dialledNumber (system, options.number);
    steps = parseNumber (number);
    if (sequencer && (int) steps.size() > kMaxSequencerSteps)
        throw RenderError (exitUsage, "the sequencer holds at most " + juce::String (kMaxSequencerSteps) + " steps and \"" + options.number + "\" has "
                                          + juce::String ((int) steps.size()) + "; use exact timing (--tone-ms, --gap-ms) for longer numbers");

    // The tones' levels are reckoned with the output gain that the program, the
    // state and the settings leave, and the velocity that every key is played at.
    if (options.tones.any() && system == signalling::System::pulse)
        throw RenderError (exitUsage, "--level, --twist and the offsets set the tones of a key; pulse dialling's clicks have none (their loudness is --set outputGain's)");
    if (options.tones.any())
        processor->setToneCalibration (toneShapeFor (options.tones, juce::MidiMessage::noteOn (1, 0, kKeyVelocity).getFloatVelocity(), plain (params::outputGain)));

    const auto wantDialTone = options.dialToneSeconds > 0.0 || plain (params::dialToneOn) > 0.5f;
    setPlain (params::dialToneOn, 0.0f);

    const auto start = samplesFor (options.dialToneSeconds * 1000.0, rate);
    if (wantDialTone)
        actions.push_back ({ 0, params::dialToneOn, 1.0f, {} });

    if (sequencer)
    {
        setPlain (params::arpEnabled, 0.0f);
        setPlain (params::arpLatch, 1.0f);
        setPlain (params::arpPatternLength, (float) kMaxSequencerSteps);
        processSilently (0); // the active slot takes its new length before the number is parsed into it
        processor->setArpPhoneNumber (number);

        juce::String canonical;
        for (const auto& s : steps)
            canonical += s.label;
        if (processor->getArpPhoneNumber() != canonical)
            throw RenderError (exitFailure, "the sequencer stored \"" + processor->getArpPhoneNumber() + "\" for \"" + canonical + "\"");

        planSequencer (start);
    }
    else
    {
        // The sequencer would play over keys that are timed exactly.
        setPlain (params::arpEnabled, 0.0f);
        planExactTiming (options, start);
    }

    // The dial tone stops at the first key, as the keypad stops it in the plug-in.
    if (wantDialTone)
        actions.push_back ({ start, params::dialToneOn, 0.0f, {} });

    // At one sample, switches act before the block's MIDI is handled.
    std::sort (actions.begin(), actions.end(), [] (const Action& a, const Action& b)
               { return a.sample != b.sample ? a.sample < b.sample : (a.paramId != nullptr && b.paramId == nullptr); });

    // The saved state shows the render's own settings, switches included.
    if (options.saveStateFile != juce::File())
    {
        if (wantDialTone)
            setPlain (params::dialToneOn, 1.0f);
        if (sequencer)
            setPlain (params::arpEnabled, 1.0f);
        processor->getStateInformation (startState);
        setPlain (params::dialToneOn, 0.0f);
        setPlain (params::arpEnabled, 0.0f);
    }

    // Seeded before the pre-roll, since the noise it renders leaves its trace in
    // the filters' state.
    if (options.seed)
        processor->setRandomSeed (*options.seed);

    // Every parameter is set now, and the render changes none but its switches:
    // the oversampler is built if anything can make the saturation sound,
    // before the first block with samples in it.
    processor->prepareDeferredSaturation();
    processSilently ((int) std::lround (kPreRollSeconds * rate));
}

Renderer::~Renderer() = default;

//==============================================================================
void Renderer::loadState (const juce::File& file)
{
    const auto text = readInputFile (file, { "the state file", kMaxStateFileBytes, exitInput }, nullptr);
    const juce::MemoryBlock data (text.data(), text.size());

    const auto tree = state::readCompressedTree (data.getData(), data.getSize());
    if (! tree.isValid() || ! (tree.hasType ("STATE") || tree.hasType ("PARAMS")))
        throw RenderError (exitInput, file.getFullPathName() + " is not a saved Velatone state");

    processor->setStateInformation (data.getData(), (int) data.getSize());
}

void Renderer::applyProgram (const juce::String& program)
{
    auto index = -1;
    if (program.trim().containsOnly ("0123456789") && program.trim().isNotEmpty())
        index = program.trim().getIntValue();
    else
        for (int i = 0; i < processor->getNumPrograms(); ++i)
            if (simplified (processor->getProgramName (i)) == simplified (program))
                index = i;

    if (index < 0 || index >= processor->getNumPrograms())
    {
        juce::StringArray names;
        for (int i = 0; i < processor->getNumPrograms(); ++i)
            names.add ("\"" + processor->getProgramName (i) + "\"");
        throw RenderError (exitUsage, "--program " + program + " is not one of " + names.joinIntoString (", ") + " or 0 to "
                                          + juce::String (processor->getNumPrograms() - 1));
    }
    processor->applyProgramChange (index, true);

    // The processor moves its program parameter without telling the parameter
    // tree, so a state saved now would name the old program; telling the tree
    // keeps the saved state's program and its values together.
    if (auto* select = processor->getValueTreeState().getParameter (params::programSelect))
        select->setValueNotifyingHost (select->convertTo0to1 ((float) index));
}

void Renderer::applyPreset (const PresetRequest& preset)
{
    const auto option = "--preset " + preset.given;
    if (preset.byName && ! preset.file.exists())
    {
        const presets::Folder folder (preset.file.getParentDirectory());
        const auto names = folder.names();
        throw RenderError (exitInput, option + ": there is no preset named \"" + presets::sanitisedName (preset.given) + "\" in "
                                          + folder.location().getFullPathName()
                                          + (names.isEmpty() ? juce::String (", which holds none") : " (it holds \"" + names.joinIntoString ("\", \"") + "\")"));
    }

    const auto reading = presets::readFile (preset.file);
    if (! reading.sound)
        throw RenderError (exitInput, option + ": cannot use " + preset.file.getFullPathName() + ": " + reading.problem);
    for (const auto& skip : reading.skipped)
        skipped.add (option + ": " + skip);

    processor->applySound (*reading.sound);
    presetGaveToneDuration = reading.sound->valueOf (params::toneDurationMs).has_value();
}

void Renderer::applySetting (const ParameterSetting& setting)
{
    auto* param = processor->getValueTreeState().getParameter (setting.id);
    if (param == nullptr)
    {
        juce::StringArray ids;
        for (auto* p : processor->getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                ids.add (withId->paramID);
        throw RenderError (exitUsage, setting.option + ": no parameter has the ID \"" + setting.id + "\"; the IDs are " + ids.joinIntoString (", "));
    }

    const auto outOfRange = [&]
    { return RenderError (exitUsage, setting.option + ": " + setting.id + " accepts " + rangeText (*param)); };

    std::optional<float> value;
    const auto text = setting.value.trim();

    if (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr)
    {
        const auto t = text.toLowerCase();
        if (t == "on" || t == "true" || t == "yes" || t == "1")
            value = 1.0f;
        else if (t == "off" || t == "false" || t == "no" || t == "0")
            value = 0.0f;
        else
            throw outOfRange();
    }
    else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
    {
        for (int i = 0; i < choice->choices.size(); ++i)
            if (simplified (choice->choices[i]) == simplified (text))
                value = (float) i;
    }

    if (! value)
    {
        char* end = nullptr;
        const auto number = std::strtod (text.toRawUTF8(), &end);
        if (text.isEmpty() || *end != '\0' || ! std::isfinite (number))
            throw outOfRange();
        const auto& range = param->getNormalisableRange();
        if (number < range.start || number > range.end)
            throw outOfRange();
        value = (float) number;
    }

    param->setValueNotifyingHost (param->convertTo0to1 (*value));
}

void Renderer::setPlain (const char* id, float value)
{
    if (auto* param = processor->getValueTreeState().getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}

template <typename T, const char* const& id>
T Renderer::valueOf() const
{
    return params::bind<T, id> (processor->getValueTreeState()).get();
}

float Renderer::plain (const char* id) const
{
    const auto* value = processor->getValueTreeState().getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

void Renderer::processSilently (int numSamples)
{
    for (auto done = 0; done == 0 || done < numSamples;)
    {
        const auto n = std::min (kBlockSize, numSamples - done);
        block.setSize (channels, n, false, false, true);
        midi.clear();
        processor->processBlock (block, midi);
        done += std::max (n, 1);
    }
    midi.clear();
}

//==============================================================================
void Renderer::planExactTiming (const RenderOptions& options, juce::int64 start)
{
    auto toneMs = options.toneMs.value_or (kDefaultToneMs);
    const auto gapMs = options.gapMs.value_or (kDefaultGapMs);

    if (valueOf<ToneMode, params::toneMode>() != ToneMode::Hold)
    {
        // In these modes the processor times the tone itself, from toneDurationMs.
        const auto& range = processor->getValueTreeState().getParameter (params::toneDurationMs)->getNormalisableRange();
        // A duration that --preset or --set gave stands unless --tone-ms says otherwise.
        const auto durationGiven = presetGaveToneDuration || std::any_of (options.settings.begin(), options.settings.end(), [] (const ParameterSetting& s)
                                                                          { return s.id == params::toneDurationMs; });
        if (! options.toneMs && durationGiven)
            toneMs = plain (params::toneDurationMs);
        if (toneMs < range.start || toneMs > range.end)
            throw RenderError (exitUsage, "--tone-ms " + juce::String (toneMs) + ": in the one-shot and spec modes the tone length is toneDurationMs, which accepts "
                                              + juce::String (range.start) + " to " + juce::String (range.end));
        setPlain (params::toneDurationMs, (float) toneMs);
    }

    const auto channel = valueOf<int, params::arpMidiChannel>();
    const auto base = (int) plain (params::baseMidiNote);

    // Each step's place: a tone and a gap each. A dialled digit lasts as long
    // as its train of pulses, and the gap after it is the inter-digit pause
    // unless --gap-ms sets one; in the Spec tone mode the other systems' signals
    // last as their standard times them, at least the standard's gap apart.
    const auto pulses = system == signalling::System::pulse;
    const auto timing = signalling::pulseTimingFor (valueOf<dsp::Region, params::toneRegion>(), valueOf<int, params::pulseRate>());
    const auto spec = valueOf<ToneMode, params::toneMode>() == ToneMode::Spec;
    const auto ownTiming = pulses || (spec && system != signalling::System::dtmf);
    const auto envelope = DtmfVoice::receivedEnvelope (plain (params::attackMs), plain (params::releaseMs));
    const auto standardGapMs = signalling::specGapMs (system, timing, envelope);
    const auto stepGapMs = ! ownTiming ? gapMs : (! options.gapMs ? standardGapMs : (spec ? std::max (gapMs, standardGapMs) : gapMs));
    const auto stepToneMs = [&] (const NumberStep& step)
    { return ownTiming ? signalling::specToneMs (system, step.keyIndex, toneMs, timing, envelope) : toneMs; };
    std::vector<double> stepStartMs;
    auto atMs = 0.0;
    for (size_t i = 0; i <= steps.size(); ++i)
    {
        // A fixed slot is reckoned from the start every time, as it always was.
        stepStartMs.push_back (ownTiming ? atMs : (double) i * (toneMs + gapMs));
        if (i < steps.size())
            atMs += stepToneMs (steps[i]) + stepGapMs;
    }

    std::optional<size_t> heldNoteOff; // the note-off of the key that a tie may hold on
    juce::int64 lastNoteOff = start;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& step = steps[i];
        const auto toneEnd = start + samplesFor (stepStartMs[i] + stepToneMs (step), rate);
        if (step.keyIndex < 0)
        {
            heldNoteOff.reset();
            continue;
        }
        if (step.isTie && heldNoteOff)
        {
            actions[*heldNoteOff].sample = toneEnd;
            lastNoteOff = toneEnd;
            continue;
        }

        const auto note = base + step.keyIndex;
        actions.push_back ({ start + samplesFor (stepStartMs[i], rate), nullptr, 0.0f, juce::MidiMessage::noteOn (channel, note, kKeyVelocity) });
        actions.push_back ({ toneEnd, nullptr, 0.0f, juce::MidiMessage::noteOff (channel, note) });
        heldNoteOff = actions.size() - 1;
        lastNoteOff = toneEnd;
        plannedLabels += patterns::labelOf (step.keyIndex);
    }

    const auto releaseTail = samplesFor (pulses ? dsp::LoopPulses::kTailMs : plain (params::releaseMs), rate);
    totalSamples = std::max (start + samplesFor (stepStartMs.back(), rate), lastNoteOff + releaseTail);
    tempoBpm = kMidiTempoForExactTiming;
}

void Renderer::planSequencer (juce::int64 start)
{
    // The new number restarted the sequencer, which waits, switched off, for the
    // number's start; it is switched off again where its first pass ends.
    const auto settings = processor->arpeggiatorSettings();
    const auto pass = sequencer::Arpeggiator::firstPass (settings, (int) steps.size(), rate);

    actions.push_back ({ start, params::arpEnabled, 1.0f, {} });
    actions.push_back ({ start + pass.length, params::arpEnabled, 0.0f, {} });
    totalSamples = start + pass.length + samplesFor (plain (params::releaseMs), rate);
    tempoBpm = settings.tempoBpm;

    // A pass that plays the number as written is heard as written, but for a
    // tie right after a rest, which strikes its key again.
    labelsFromPlayedOrder = ! sequencer::firstPassPlaysAsWritten (settings.playMode);
    auto sounding = false;
    for (const auto& step : steps)
    {
        if (step.keyIndex < 0)
            sounding = false;
        else if (! step.isTie || ! sounding)
        {
            plannedLabels += patterns::labelOf (step.keyIndex);
            sounding = true;
        }
    }
}

//==============================================================================
void Renderer::render (const AudioSink& sink, const ProgressCallback& progress)
{
    emitted.clear();

    // The line's codec delays the sound, as it tells a host: the render runs on
    // by that much and leaves out as much at its start, so that the file lines
    // up with the keys, as a host's compensation would.
    const auto delay = (juce::int64) dsp::CodecStage::latencySamples (valueOf<telephony::Codec, params::lineCodec>(), rate);
    const auto length = totalSamples + delay;

    size_t next = 0;
    for (juce::int64 pos = 0; pos < length;)
    {
        while (next < actions.size() && actions[next].sample <= pos && actions[next].paramId != nullptr)
        {
            setPlain (actions[next].paramId, actions[next].value);
            ++next;
        }

        // A block ends where the next switch is due, so that it acts on its own sample.
        auto end = std::min (pos + kBlockSize, length);
        for (auto i = next; i < actions.size() && actions[i].sample < end; ++i)
        {
            if (actions[i].paramId != nullptr)
            {
                end = actions[i].sample;
                break;
            }
        }

        midi.clear();
        for (; next < actions.size() && actions[next].sample < end; ++next)
            midi.addEvent (actions[next].message, (int) (actions[next].sample - pos));

        const auto n = (int) (end - pos);
        block.setSize (channels, n, false, false, true);
        processor->processBlock (block, midi);

        for (const auto metadata : midi)
            emitted.push_back ({ pos + metadata.samplePosition, metadata.getMessage() });

        if (end > delay)
        {
            const auto skip = (int) std::max<juce::int64> (0, delay - pos);
            const juce::AudioBuffer<float> heard (block.getArrayOfWritePointers(), channels, skip, n - skip);
            sink (heard, n - skip);
        }
        pos = end;
        if (progress)
            progress ((double) pos / (double) length);
    }
}

std::vector<SampleSpan> Renderer::heldNotes() const
{
    std::vector<SampleSpan> spans;
    std::map<int, size_t> open; // note number -> its span, while held
    for (const auto& e : emitted)
    {
        const auto note = e.message.getNoteNumber();
        if (e.message.isNoteOn())
        {
            if (const auto it = open.find (note); it != open.end())
                spans[it->second].end = e.sample; // struck again while held: the voice starts anew
            open[note] = spans.size();
            spans.push_back ({ e.sample, totalSamples });
        }
        else if (e.message.isNoteOff())
        {
            if (const auto it = open.find (note); it != open.end())
            {
                spans[it->second].end = e.sample;
                open.erase (it);
            }
        }
    }
    return spans;
}

juce::String Renderer::expectedLabels() const
{
    if (! labelsFromPlayedOrder)
        return plannedLabels;

    juce::String played;
    const auto base = (int) plain (params::baseMidiNote);
    for (const auto& e : emitted)
        if (e.message.isNoteOn())
            played += patterns::labelOf (e.message.getNoteNumber() - base);
    return played;
}
} // namespace velatone::render
