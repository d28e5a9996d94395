#include "command_line/declarations.h"
#include "command_line/option_values.h"
#include "render_error.h"
#include "telephony/caller_id_transmitter.h"

#include <cmath>

namespace velatone::render
{
namespace
{
    using namespace telephony::callerid;

    std::string standardNames()
    {
        juce::StringArray names;
        for (const auto& s : kStandards)
            names.add (juce::String (s.optionName.data(), s.optionName.size()));
        return names.joinIntoString ("|").toStdString();
    }

    std::string levelsHelp()
    {
        juce::StringArray levels;
        for (size_t i = 0; i < kStandards.size(); ++i)
            levels.add (juce::String (kStandards[i].optionName.data(), kStandards[i].optionName.size()) + " "
                        + juce::String (nominalLevelDbm0 ((Standard) i)) + " dBm0");
        return levels.joinIntoString (", ").toStdString();
    }

    /** Each FSK standard's own figure, "bell202 1200, v23 1300". */
    std::string figuresHelp (double StandardInfo::*figure)
    {
        juce::StringArray figures;
        for (const auto& s : kStandards)
            if (s.isFsk)
                figures.add (juce::String (s.optionName.data(), s.optionName.size()) + " " + juce::String (s.*figure));
        return figures.joinIntoString (", ").toStdString();
    }

    // The FSK test signal's ranges: spandsp's modem takes whole hertz and hundredths of a baud.
    constexpr ValueRange kToneHz { 300.0, 3400.0, " Hz" };
    constexpr ValueRange kBaud { 600.0, 2400.0, " baud" };
    constexpr ValueRange kTwist { -20.0, 20.0, " dB" };
    constexpr ValueRange kChecksumError { 0.0, 255.0 };
} // namespace

void declareCallerId (OptionDeclarations& declare)
{
    // A batch dials numbers: its rows and its defaults take no caller ID.
    constexpr unsigned kCallerIdModes = forRender;
    declare.group ("Caller ID",
                   "--caller-id renders what the line carries around the rings instead of a number: Bell 202 FSK between the first and second "
                   "ring period, ETSI V.23 FSK after the dual-tone alerting signal and before the ringing, or the DTMF form before the ringing. "
                   "Each ring period is the line's silence, with --region's ring cadence. --level sets the message's level (each of the DTMF "
                   "form's two tones), by default spandsp's transmitter's: "
                       + levelsHelp() + ". It goes with the line's options (--snr, --interference, --speech, --codec) and the output's, not with "
                                        "--number or the options of the keys and the sound.");
    declare.value (
        "--caller-id", "NUMBER[,NAME]", "the caller's number (digits) and, after a comma, name (printable ASCII; not in the DTMF form)",
        [] (CommandLineValues& v, const juce::String&, const juce::String& value)
        { v.render.callerId.given = value; },
        OptionTakes::text, kCallerIdModes);
    declare.value (
        "--cid-standard", standardNames(), "how the exchange sends it (default " + std::string (kStandards[0].optionName) + ")",
        [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
        {
            const auto standard = standardNamed (value.trim().toLowerCase().toStdString());
            if (! standard)
                usageError (option + " " + value + " is not one of " + juce::String (standardNames()).replace ("|", ", "));
            v.render.callerId.standard = standard;
        },
        OptionTakes::text, kCallerIdModes);
    declare.value (
        "--cid-format", "sdmf|mdmf",
        "Bell 202's message format: a single data message (date, time, number) or a multiple data message (which carries a name too); "
        "default mdmf with a name, sdmf without. V.23 sends a multiple data message",
        [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
        {
            const auto format = formatNamed (value.trim().toLowerCase().toStdString());
            if (! format)
                usageError (option + " " + value + " is not one of sdmf, mdmf");
            v.render.callerId.format = format;
        },
        OptionTakes::text, kCallerIdModes);
    declare.value (
        "--cid-time", "MMDDHHMM",
        "the date and time the FSK message carries (default " + std::string (kDefaultDateTime) + ", so that a render is the same every time; never the clock)",
        [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
        {
            if (const auto why = whyNotDateTime (value.trim().toStdString()))
                usageError (option + ": " + juce::String (*why));
            v.render.callerId.dateTime = value.trim();
        },
        OptionTakes::text, kCallerIdModes);

    declare.group ("Caller ID test signals",
                   "The FSK off its standard's figures, for testing a receiver against its limits (--suite cid sweeps them); without them, "
                   "spandsp's ADSI transmitter sends the standard's own. With them, spandsp's FSK transmitter sends the same bits at these figures.");
    declare.value (
        "--cid-mark-hz", "HZ", "the mark's (1) frequency, whole hertz, " + asHelp (describe (kToneHz)) + " (the standard's: " + figuresHelp (&StandardInfo::markHz) + ")",
        [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
        { v.render.callerId.markHz = readWhole (option, value, kToneHz); },
        OptionTakes::text, kCallerIdModes);
    declare.value (
        "--cid-space-hz", "HZ", "the space's (0) frequency, whole hertz, " + asHelp (describe (kToneHz)) + " (" + figuresHelp (&StandardInfo::spaceHz) + ")",
        [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
        { v.render.callerId.spaceHz = readWhole (option, value, kToneHz); },
        OptionTakes::text, kCallerIdModes);
    declare.value (
        "--cid-baud", "BAUD", "the bit rate, to a hundredth, " + asHelp (describe (kBaud)) + " (" + figuresHelp (&StandardInfo::baud) + ")",
        [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
        { v.render.callerId.baud = std::round (readDecimal (option, value, kBaud) * 100.0) / 100.0; },
        OptionTakes::text, kCallerIdModes);
    declare.value (
        "--cid-twist", "DB", "the space's level over the mark's, " + asHelp (describe (kTwist)) + ", the two either side of --level",
        [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
        { v.render.callerId.twistDb = readDecimal (option, value, kTwist); },
        OptionTakes::text, kCallerIdModes);
    declare.value (
        "--cid-checksum-error", "N", "added to the message's checksum, " + asHelp (describe (kChecksumError)) + ": a faulty sender's message, which a receiver must drop",
        [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
        { v.render.callerId.checksumError = readWhole (option, value, kChecksumError); },
        OptionTakes::text, kCallerIdModes);
}
} // namespace velatone::render
