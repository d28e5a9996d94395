#include "caller_id_suite_receivers.h"
#include "suite_plan.h"

#include "telephony/caller_id_transmitter.h"

namespace velatone::render::suite
{
namespace
{
    using namespace telephony::callerid;

    // Every file carries one message: a name makes it a multiple data
    // message, whose parameters a receiver must each find.
    constexpr std::string_view kNumber = "5550199";
    constexpr std::string_view kName = "Jane Doe";

    // FSK crosses G.711 as it is, the way a gateway hands caller ID to an
    // analogue port; GSM's speech coding does not carry it at all.
    constexpr std::array<telephony::Codec, 3> kCallerIdCodecs { telephony::Codec::none, telephony::Codec::pcmu, telephony::Codec::pcma };

    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }

    /** The option that moves each property of a standard's sweeps. */
    constexpr std::pair<std::string_view, const char*> kOptionOfProperty[] = {
        { properties::markHz, "--cid-mark-hz" },
        { properties::spaceHz, "--cid-space-hz" },
        { properties::baud, "--cid-baud" },
        { properties::fskLevel, "--level" },
        { properties::fskTwist, "--cid-twist" },
        { properties::fskSnr, "--snr" },
        { properties::checksum, "--cid-checksum-error" },
    };

    /** The standard's options and those of one property's value. */
    juce::StringArray fileOptions (Standard standard, std::string_view property, double value, telephony::Codec codec, int seed)
    {
        juce::StringArray options { "--caller-id", text (kNumber) + "," + text (kName), "--cid-standard", text (infoOf (standard).optionName),
                                    "--sample-rate", "8000", "--channels", "1", "--bits", "16", "--seed", juce::String (seed) };
        for (const auto& [moved, option] : kOptionOfProperty)
            if (property == moved)
                options.addArray ({ option, valueText (value) });
        if (codec != telephony::Codec::none)
            options.addArray ({ "--codec", text (telephony::codecName (codec)) });
        return options;
    }

    SuiteFile fileFor (Standard standard, const PropertyLimits* p, double value, Verdict verdict, telephony::Codec codec, int seed)
    {
        const auto standardName = text (infoOf (standard).optionName);
        const auto property = p != nullptr ? text (p->property) : text (kReference);
        const auto moved = property.fromFirstOccurrenceOf ("-", false, false);

        Message message { standard, Format::mdmf, std::string (kNumber), std::string (kName), std::string (kDefaultDateTime) };
        SuiteFile f;
        f.property = property;
        f.value = value;
        f.unit = p != nullptr ? text (p->unit) : juce::String();
        f.codec = text (telephony::codecName (codec));
        f.digits = text (kNumber);
        f.verdict = verdict;
        f.heardIfAccepted = messageLine (fieldsSentIn (message));
        f.options = fileOptions (standard, p != nullptr ? moved.toStdString() : std::string(), value, codec, seed);
        f.file = f.codec + "/" + standardName + "/" + (p != nullptr ? moved : property);
        if (p != nullptr)
            f.file << "_" << valueInFileName (value, f.unit, std::min (p->first, p->last) < 0.0 && std::max (p->first, p->last) > 0.0);
        f.file << ".wav";
        return f;
    }
} // namespace

std::optional<Standard> standardOfRow (const juce::String& property)
{
    return standardNamed (property.upToFirstOccurrenceOf ("-", false, false).toStdString());
}

std::vector<SuiteFile> planCallerIdSuite (const SuiteLimits& suite)
{
    std::vector<SuiteFile> files;
    for (const auto codec : kCallerIdCodecs)
        for (const auto standard : { Standard::bell202, Standard::v23 })
        {
            files.push_back (fileFor (standard, nullptr, 0.0, Verdict::accept, codec, (int) files.size() + 1));
            for (const auto& p : suite.properties)
                if (standardOfRow (text (p.property)) == standard)
                    for (const auto value : sweepValues (p))
                        files.push_back (fileFor (standard, &p, value, suite.verdictFor (p, value, codec), codec, (int) files.size() + 1));
        }
    return files;
}

juce::String describeCallerId (const SuiteLimits& suite)
{
    return describeLimits (suite,
                           "Each file holds one caller ID message, a multiple data message with the date\n"
                           "and time 01011200, the number 5550199 and the name \"Jane Doe\", as\n"
                           "velatone-render --caller-id renders it (the rings' silence around it), at\n"
                           "8000 Hz mono 16-bit, as CODEC/STANDARD/PROPERTY_VALUE.wav: Bell 202 at -14\n"
                           "dBm0, V.23 after its alerting signal at -14 dBm0, unless the property swept\n"
                           "says otherwise. Each sweep runs once on a clean line and once through each\n"
                           "G.711 codec (pcmu, pcma), which carry FSK as it is; GSM, which does not, is\n"
                           "left out. A file that moves the FSK (its tones, rate, twist or checksum) is\n"
                           "sent by spandsp's FSK transmitter, in whole hertz and hundredths of a baud.\n",
                           "Accept means the receiver decodes the message whole, with every field as sent\n"
                           "(a cmd: receiver prints \"MMDDHHMM NUMBER,NAME\"); reject means it hears no\n"
                           "message.\n");
}
} // namespace velatone::render::suite
