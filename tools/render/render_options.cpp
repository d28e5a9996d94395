#include "render_options.h"

#include "caller_id/caller_id_options.h"
#include "command_line/command_line.h"
#include "files/output_path.h"
#include "files/shown_text.h"
#include "sequencer/patterns.h"
#include "telephony/signalling_systems.h"

namespace velatone::render
{
namespace
{
    /** Refuses two outputs that land on one file, or an output on the state
        it starts from: one would be lost, or the state overwritten as it is read. */
    void checkFilesDiffer (const RenderOptions& o)
    {
        const std::pair<const juce::File*, const char*> files[] = {
            { &o.audioFile, "-o" },
            { &o.midiFile, "--midi-out" },
            { &o.saveStateFile, "--save-state" },
            { &o.stateFile, "--state" }
        };
        for (size_t i = 0; i < std::size (files); ++i)
            for (size_t j = i + 1; j < std::size (files); ++j)
            {
                const auto& [a, aName] = files[i];
                const auto& [b, bName] = files[j];
                if (*a == juce::File() || *b == juce::File())
                    continue;
                if (const auto key = destinationKey (*a); key && key == destinationKey (*b))
                    usageError (juce::String (aName) + " and " + bName + " name the same file, " + b->getFullPathName() + ": give each its own");
            }
    }

    /** What needs the whole command line: the tones' levels against full scale,
        the interference against it and against the sample rate. */
    void checkLevels (const RenderOptions& o)
    {
        resolveToneLevels (o.tones);
        if (const auto& i = o.line.interference)
        {
            if (i->dbm0 > o.tones.fullScaleDbm0)
                usageError (juce::String::formatted ("--interference %g:%g: the level is above full scale, %+.2f dBm0 (--dbm0-full-scale)", i->hz, i->dbm0, o.tones.fullScaleDbm0));
            if (i->hz >= o.sampleRate / 2.0)
                usageError (juce::String::formatted ("--interference %g:%g: the frequency must be below half the sample rate, %g Hz", i->hz, i->dbm0, o.sampleRate / 2.0));
        }
    }

    /** The capture's options together: they need a capture, and some need each other. */
    void checkCapture (const RenderOptions& o, const CommandLineValues& values)
    {
        const auto& c = o.capture;
        if (o.audioFormat.container != Container::pcap)
        {
            if (values.captureOption)
                usageError (*values.captureOption + " goes with a packet capture: give -o FILE" + kCaptureExtension + " or --format pcap");
            return;
        }
        if (c.damage.meanBurstLength && ! (c.damage.lossPct > 0.0))
            usageError ("--loss-burst sets how the --loss comes in bursts: give --loss too");
        if (c.stream.mode == rtp::DtmfMode::inband && (c.stream.droppedFinalPackets > 0 || c.stream.noMarker || c.stream.timestampJump))
            usageError ("--drop-end-packets, --no-marker and --timestamp-jump are faults of telephone events, which --dtmf-mode inband does not send");
        if (c.stream.audio == rtp::AudioPayload::l16 && c.stream.eventPayloadType == rtp::infoFor (rtp::AudioPayload::l16).payloadType)
            usageError ("--event-pt " + juce::String (c.stream.eventPayloadType) + " is the payload type of --rtp-codec l16: give the events another");
        if ((c.stream.ptimeMs * c.stream.eventClockHz) % 1000 != 0)
            usageError ("--ptime " + juce::String (c.stream.ptimeMs) + " is no whole number of ticks of --event-clock " + juce::String (c.stream.eventClockHz));
    }

    /** True when a character of `number` is a key, or stands for one in some
        signalling system (the system is known only once the settings are). */
    bool hasDialableCharacter (const juce::String& number)
    {
        for (auto p = number.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (patterns::parseDigitToKeyIndex (c) >= 0)
                return true;
            for (size_t s = 0; s < signalling::kNumSystems && c < 0x80; ++s)
                if (signalling::keyOfCharacter (signalling::keypadCharacterOf ((signalling::System) s, (char) c)) >= 0)
                    return true;
        }
        return false;
    }
} // namespace

RenderOptions renderOptionsOf (const CommandLineValues& values)
{
    auto o = values.render;
    if (o.line.speech && o.line.speech->file == juce::File())
        usageError ("--speech-level sets the level of --speech FILE: give --speech too");
    if (! values.number && ! o.line.speech && ! o.callerId.asked())
        usageError ("no number: give --number, for example --number \"555 0199\"");
    if (values.number && ! hasDialableCharacter (*values.number))
        usageError ("the number \"" + shownText (*values.number) + "\" has no dialable character (0-9, A-D, * or #)");
    // Without a number the line carries --speech alone.
    o.number = values.number.value_or (juce::String());
    if (o.number.isEmpty() && values.sequencer)
        usageError ("the sequencer plays a number: give --number");

    // A preset sets every value a program would, and more.
    if (o.program && o.preset)
        usageError ("--program and --preset both choose the sound, and a preset sets every value a program sets: give one of them");

    if (values.sequencer)
    {
        if (o.toneMs || o.gapMs)
            usageError ("--tone-ms and --gap-ms time the keys exactly; the sequencer times them with --tempo, --rate, --gate and --swing");
        o.timing = Timing::Sequencer;
    }

    if (values.outputName)
        o.audioFile = outputArgument (*values.outputName);
    auto format = values.format;
    format.file = o.audioFile;
    const auto plan = planOutput (format);
    o.audioFormat = plan.format;
    o.sampleRate = plan.sampleRate;
    o.numChannels = plan.numChannels;
    o.outputNotice = plan.notice;
    checkLevels (o);
    checkCapture (o, values);
    resolveCallerId (o, values);

    if (o.audioFile == juce::File() && o.midiFile == juce::File() && o.saveStateFile == juce::File() && ! o.verify)
        usageError ("nothing to do: give -o FILE.wav, --midi-out FILE.mid, --save-state FILE or --verify");
    checkFilesDiffer (o);
    return o;
}

RenderOptions parseCommandLine (const juce::StringArray& args)
{
    const auto parsed = CommandLine::forThisThread().parse (args);
    if (parsed.mode != CommandLine::Mode::render)
        usageError ("a render's options only, without --help, --batch, --suite or --evaluate");
    return renderOptionsOf (parsed.values);
}

juce::String helpText() { return CommandLine::forThisThread().help(); }
} // namespace velatone::render
