#include "caller_id_options.h"

#include "command_line/command_line.h"
#include "parameters.h"
#include "telephony/levels.h"

#include <cmath>

namespace velatone::render
{
namespace
{
    using namespace telephony::callerid;

    [[noreturn]] void refuse (const juce::String& option)
    {
        usageError (option + " does not go with --caller-id: the line carries the caller ID alone, without keys or the plug-in's sound");
    }

    void refuseKeyOptions (const RenderOptions& o, const CommandLineValues& values)
    {
        if (values.number)
            usageError ("--caller-id renders the line before the call is answered, with no number dialled: give --number or --caller-id, not both");
        for (const auto& setting : o.settings)
            if (setting.id != params::toneRegion)
                refuse (setting.option);
        const auto& t = o.tones;
        const std::pair<bool, const char*> others[] = {
            { values.sequencer, "--sequencer" },
            { o.toneMs.has_value(), "--tone-ms" },
            { o.gapMs.has_value(), "--gap-ms" },
            { o.program.has_value(), "--program" },
            { o.preset.has_value(), "--preset" },
            { o.dialToneSeconds > 0.0, "--dial-tone" },
            { o.stateFile != juce::File(), "--state" },
            { o.saveStateFile != juce::File(), "--save-state" },
            { o.midiFile != juce::File(), "--midi-out" },
            { t.lowLevel || t.highLevel, "--level-low and --level-high" },
            { t.twistDb.has_value(), "--twist" },
            { t.lowOffsetPct || t.highOffsetPct, "--offset-low and --offset-high" },
            { o.line.breakMs.has_value(), "--break-ms" },
            { o.audioFormat.container == Container::pcap, "a packet capture" },
        };
        for (const auto& [given, name] : others)
            if (given)
                refuse (name);
    }

    Message messageOf (const CallerIdRequest& r)
    {
        Message m;
        const auto text = *r.given;
        m.standard = r.standard.value_or (Standard::bell202);
        m.number = text.upToFirstOccurrenceOf (",", false, false).toStdString();
        if (text.containsChar (','))
        {
            m.name = text.fromFirstOccurrenceOf (",", false, false).toStdString();
            if (m.name.empty())
                usageError ("--caller-id " + text + ": the name after the comma is empty; leave the comma out for a number alone");
        }
        if (m.standard == Standard::dtmf && (r.format || r.dateTime))
            usageError (juce::String (r.format ? "--cid-format" : "--cid-time") + " shapes an FSK message: the DTMF form has neither formats nor a date and time");
        m.format = r.format.value_or (m.name.empty() && infoOf (m.standard).hasSdmf ? Format::sdmf : Format::mdmf);
        if (r.dateTime)
            m.dateTime = r.dateTime->toStdString();
        if (const auto why = whyNotSendable (m))
            usageError ("--caller-id " + text + ": " + juce::String (*why));
        return m;
    }

    /** The message's peak at `level`: a DTMF pair's two tones add up. */
    void checkPeak (const Message& m, const std::optional<FskShape>& shape, double level, double fullScaleDbm0)
    {
        // The louder of mark and space sits half the twist above the level.
        const auto tones = m.standard == Standard::dtmf ? 2.0 : 1.0;
        const auto above = shape ? std::abs (shape->twistDb) / 2.0 : 0.0;
        if (tones * telephony::dbm0ToPeak (level + above, fullScaleDbm0) > 1.0)
            usageError (juce::String::formatted ("--level %g: the caller ID would pass full scale (%+.2f dBm0, --dbm0-full-scale)%s", level, fullScaleDbm0,
                                                 m.standard == Standard::dtmf ? " with the DTMF form's two tones together" : ""));
    }
} // namespace

void resolveCallerId (RenderOptions& o, const CommandLineValues& values)
{
    auto& r = o.callerId;
    if (! r.asked())
    {
        if (r.anyOption())
            usageError (juce::String (r.standard ? "--cid-standard" : r.format ? "--cid-format"
                                                                  : r.dateTime ? "--cid-time"
                                                                               : "the FSK's options (--cid-mark-hz and the others)")
                        + " shape the caller ID: give --caller-id too");
        return;
    }
    refuseKeyOptions (o, values);
    r.message = messageOf (r);
    if (r.anyShape())
    {
        if (r.message.standard == Standard::dtmf)
            usageError ("--cid-mark-hz, --cid-space-hz, --cid-baud, --cid-twist and --cid-checksum-error shape an FSK message: the DTMF form has none");
        const auto nominal = nominalShape (r.message.standard);
        r.shape = FskShape { r.markHz.value_or (nominal.markHz), r.spaceHz.value_or (nominal.spaceHz), r.baud.value_or (nominal.baud),
                             r.twistDb.value_or (0.0), r.checksumError.value_or (0) };
    }
    checkPeak (r.message, r.shape, o.tones.level.value_or (nominalLevelDbm0 (r.message.standard)), o.tones.fullScaleDbm0);
}
} // namespace velatone::render
