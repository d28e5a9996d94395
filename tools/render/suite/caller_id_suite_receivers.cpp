#include "caller_id_suite_receivers.h"

#include "caller_id/caller_id_verification.h"
#include "files/mono_audio.h"

namespace velatone::render::suite
{
namespace
{
    using namespace telephony::callerid;

    class CallerIdSuiteReceiver final : public SuiteReceiver
    {
    public:
        CallerIdSuiteReceiver (CallerIdReceiver r, const CancelFlag* stop)
            : receiver (r)
            , cancel (stop)
        {
        }

        juce::String description() const override
        {
            if (receiver == CallerIdReceiver::spandsp)
                return "spandsp's ADSI receiver (its FSK modem's own carrier threshold, -30 dBm0)";
            return juce::String::formatted ("the renderer's own receiver: spandsp's FSK demodulator at the standard's figures (its carrier from %g dBm0), "
                                            "its bits framed and the message checked by the renderer (a stop bit that is a mark, the length, the checksum, "
                                            "each parameter once)",
                                            (double) kOwnCarrierDbm0);
        }

        Hearing hear (const juce::File& file, signalling::System) const override
        {
            Hearing h;
            const auto standard = standardNamed (file.getParentDirectory().getFileName().toStdString());
            if (! standard)
            {
                h.error = "the file lies in no standard's folder (bell202, v23, dtmf)";
                return h;
            }
            if (const auto audio = readMonoAudio (file, cancel, h.error))
            {
                juce::StringArray lines;
                for (const auto& m : hearCallerId (receiver, *standard, audio->samples, audio->sampleRate).messages)
                    lines.add (messageLine (m));
                h.digits = lines.joinIntoString ("; ");
            }
            return h;
        }

    private:
        CallerIdReceiver receiver;
        const CancelFlag* cancel;
    };
} // namespace

juce::String messageLine (const Fields& f)
{
    auto line = juce::String (f.number);
    if (! f.name.empty())
        line << "," << juce::String (f.name);
    return f.dateTime.empty() ? line : juce::String (f.dateTime) + " " + line;
}

std::optional<juce::String> messagesIn (std::string_view printed)
{
    juce::StringArray messages;
    std::string line;
    const auto take = [&]
    {
        const auto trimmed = juce::String (line).trim();
        if (trimmed.isNotEmpty())
            messages.add (trimmed);
        line.clear();
    };
    for (const auto c : printed)
    {
        if (c == '\n')
        {
            take();
            continue;
        }
        if (c != '\r' && c != '\t' && (c < ' ' || c > '~'))
            return std::nullopt;
        line += c;
    }
    take();
    return messages.joinIntoString ("; ");
}

std::unique_ptr<SuiteReceiver> makeCallerIdReceiver (const juce::String& name, const CancelFlag* cancel)
{
    return std::make_unique<CallerIdSuiteReceiver> (name == "spandsp" ? CallerIdReceiver::spandsp : CallerIdReceiver::own, cancel);
}
} // namespace velatone::render::suite
