#include "output_format.h"

#include "files/output_path.h"
#include "render_options.h"

namespace velatone::render
{
namespace
{
    juce::String nameOf (Encoding e) { return juce::String (infoOf (e).name.data(), infoOf (e).name.size()); }
    juce::String describe (Encoding e) { return juce::String (infoOf (e).description.data(), infoOf (e).description.size()); }

    /** The encoding a telephone file's extension names (.ulaw, .alaw, .sln, .gsm), if it is one. */
    std::optional<Encoding> rawEncodingNamedBy (const juce::File& file)
    {
        const auto extension = file.getFileExtension().toLowerCase();
        for (const auto& e : kEncodings)
            if (! e.rawExtension.empty() && extension == juce::String (e.rawExtension.data(), e.rawExtension.size()))
                return e.encoding;
        return std::nullopt;
    }

    /** A name with no extension, or a WAV one, is written as WAV; another
        extension would name a format the renderer does not write (.mp3, .flac),
        and a file in it would be WAV all the same. --format settles it. */
    void checkWavName (const juce::File& file)
    {
        const auto extension = file.getFileExtension().toLowerCase();
        if (extension.isEmpty() || extension == ".wav" || extension == ".wave" || file == standardOutput())
            return;
        juce::StringArray raw;
        for (const auto& e : kEncodings)
            if (! e.rawExtension.empty())
                raw.add (juce::String (e.rawExtension.data(), e.rawExtension.size()));
        usageError ("-o " + file.getFileName() + ": the renderer writes WAV (.wav), raw telephone files (" + raw.joinIntoString (", ")
                    + ") and packet captures (" + kCaptureExtension + "), not " + extension
                    + "; give --format wav, raw or pcap to write one under this name");
    }

    Encoding chosenEncoding (const OutputRequest& r)
    {
        if (r.encoding && r.bitsAsked && *r.encoding != *r.bitsAsked)
            usageError ("--bits asks for " + nameOf (*r.bitsAsked) + " and --encoding for " + nameOf (*r.encoding) + ": give one of them");
        if (r.encoding)
            return *r.encoding;
        if (r.bitsAsked)
            return *r.bitsAsked;
        return Encoding::pcm16;
    }

    OutputFormat chosenFormat (const OutputRequest& r)
    {
        const auto asked = r.encoding || r.bitsAsked;
        const auto encoding = chosenEncoding (r);
        const auto named = rawEncodingNamedBy (r.file);
        // --format overrides the container the name says; a raw name's coding
        // still holds unless --encoding says otherwise, or x.ulaw would get
        // 16-bit linear samples under a mu-law name.
        if (r.container)
            return { *r.container, ! asked && named && *r.container == Container::raw ? *named : encoding };
        if (r.file.getFileExtension().equalsIgnoreCase (kCaptureExtension))
            return { Container::pcap, encoding };

        if (! named)
        {
            checkWavName (r.file);
            return { Container::wav, encoding };
        }
        if (asked && encoding != *named)
            usageError (r.file.getFileName() + " names a raw " + describe (*named) + " file, not " + nameOf (encoding)
                        + " (--format wav or raw chooses the container regardless of the name)");
        return { Container::raw, *named };
    }
    /** A capture carries the audio of a call: 8000 Hz mono, coded as --rtp-codec says. */
    OutputPlan planCapture (const OutputRequest& r, OutputPlan plan)
    {
        const juce::String what = "a packet capture";
        if (r.encoding || r.bitsAsked)
            usageError (what + " codes its audio as --rtp-codec says (pcmu, pcma or l16), not as --encoding or --bits");
        if (r.sampleRate && ! juce::exactlyEqual (*r.sampleRate, kTelephoneSampleRate))
            usageError (what + " carries 8000 Hz audio only, not --sample-rate " + juce::String (*r.sampleRate));
        if (r.numChannels && *r.numChannels != kTelephoneChannels)
            usageError (what + " carries mono audio only, not --channels " + juce::String (*r.numChannels));
        plan.sampleRate = kTelephoneSampleRate;
        plan.numChannels = kTelephoneChannels;
        if (! (r.sampleRate && r.numChannels))
            plan.notice = what + " (" + kCaptureExtension + "): rendering at 8000 Hz mono, the audio of a telephone call";
        return plan;
    }
} // namespace

const EncodingInfo& infoOf (Encoding encoding)
{
    for (const auto& e : kEncodings)
        if (e.encoding == encoding)
            return e;
    jassertfalse;
    return kEncodings[0];
}

OutputPlan planOutput (const OutputRequest& r)
{
    OutputPlan plan;
    plan.format = chosenFormat (r);
    if (plan.format.container == Container::pcap)
        return planCapture (r, plan);
    const auto& info = infoOf (plan.format.encoding);
    const auto raw = plan.format.container == Container::raw;

    if (raw && info.rawExtension.empty())
    {
        juce::StringArray rawForms;
        for (const auto& e : kEncodings)
            if (! e.rawExtension.empty())
                rawForms.add (nameOf (e.encoding) + " (" + juce::String (e.rawExtension.data(), e.rawExtension.size()) + ")");
        usageError ("a raw file holds " + rawForms.joinIntoString (", ") + "; " + nameOf (plan.format.encoding) + " has no raw form");
    }

    // A headerless file records neither rate nor channels, so its readers take the
    // telephone's; GSM 06.10 codes 8000 Hz mono and nothing else.
    const auto what = raw ? "a raw " + describe (plan.format.encoding) + " file (" + juce::String (info.rawExtension.data(), info.rawExtension.size()) + ")"
                          : describe (plan.format.encoding) + " in WAV";
    const auto telephoneOnly = raw || plan.format.encoding == Encoding::gsm;
    const auto inWav = [&] (const char* holds)
    { return raw && plan.format.encoding != Encoding::gsm ? juce::String (" (a WAV file holds ") + holds + ")" : juce::String(); };
    if (telephoneOnly && r.sampleRate && ! juce::exactlyEqual (*r.sampleRate, kTelephoneSampleRate))
        usageError (what + " is 8000 Hz only, not --sample-rate " + juce::String (*r.sampleRate) + inWav ("other rates"));
    if (telephoneOnly && r.numChannels && *r.numChannels != kTelephoneChannels)
        usageError (what + " is mono only, not --channels " + juce::String (*r.numChannels) + inWav ("stereo"));

    const auto telephony = raw || info.telephony;
    plan.sampleRate = r.sampleRate.value_or (telephony ? kTelephoneSampleRate : kDefaultSampleRate);
    plan.numChannels = r.numChannels.value_or (telephony ? kTelephoneChannels : kDefaultChannels);
    if (telephony && ! (r.sampleRate && r.numChannels))
        plan.notice = what + ": rendering at " + juce::String (plan.sampleRate) + " Hz " + (plan.numChannels == 1 ? "mono" : "stereo")
                      + ", as telephone servers take it";
    return plan;
}
} // namespace velatone::render
