#include "caller_id_verification.h"

#include "dtmf_detector.h"

#include <limits>

namespace velatone::render
{
using namespace telephony::callerid;

namespace
{
    const char* receiverName (CallerIdReceiver receiver, Standard standard)
    {
        if (receiver == CallerIdReceiver::spandsp)
            return "spandsp's ADSI receiver";
        return standard == Standard::dtmf ? "the renderer's own DTMF receiver, its message read by the renderer"
                                          : "spandsp's FSK demodulator, its bits framed and checked by the renderer";
    }
} // namespace

Reception hearCallerId (CallerIdReceiver receiver, Standard standard, const std::vector<float>& mono, double sampleRate)
{
    if (mono.size() > (size_t) std::numeric_limits<int>::max())
        usageError ("the render is too long for the caller ID receivers");
    if (receiver == CallerIdReceiver::spandsp)
        return receiveWithSpandsp (standard, mono.data(), (int) mono.size(), sampleRate);
    if (standard == Standard::dtmf)
        return readDtmfMessage (detectDtmf (mono.data(), mono.size(), sampleRate, kReceiverProfiles[0]).labels());
    return receiveFsk (standard, mono.data(), (int) mono.size(), sampleRate);
}

bool heardAsSent (const Reception& heard, const Fields& sent) noexcept
{
    return heard.dropped == 0 && heard.messages.size() == 1 && heard.messages.front() == sent;
}

std::string describe (const Reception& heard)
{
    std::string text;
    for (const auto& m : heard.messages)
        text += (text.empty() ? "" : "; ") + telephony::callerid::describe (m);
    if (heard.dropped > 0)
        text += (text.empty() ? "" : "; ") + std::to_string (heard.dropped) + " message" + (heard.dropped == 1 ? "" : "s") + " dropped";
    return text.empty() ? "nothing" : text;
}

juce::StringArray verifyCallerId (const std::vector<float>& mono, const RenderOptions& options, std::ostream& out)
{
    const auto& message = options.callerId.message;
    const auto sent = fieldsSentIn (message);
    out << "verify: caller ID, " << infoOf (message.standard).title;
    if (infoOf (message.standard).isFsk)
        out << ", " << (message.format == Format::sdmf ? "single data message" : "multiple data message");
    out << "\nsent:    " << telephony::callerid::describe (sent) << "\n";

    juce::StringArray failed;
    for (const auto receiver : { CallerIdReceiver::own, CallerIdReceiver::spandsp })
    {
        const auto heard = hearCallerId (receiver, message.standard, mono, options.sampleRate);
        const auto ok = heardAsSent (heard, sent);
        const auto* label = receiver == CallerIdReceiver::own ? "own" : "spandsp";
        out << label << ":" << (receiver == CallerIdReceiver::own ? "     " : " ") << describe (heard) << "\n";
        out << "  (" << receiverName (receiver, message.standard) << "): ";
        if (ok)
            out << "ok\n";
        else if (heard.messages.size() == 1 && heard.dropped == 0)
            out << "FAILED, the " << differingFields (sent, heard.messages.front()) << " differ\n";
        else
            out << "FAILED, not the one message sent\n";
        if (! ok)
            failed.add (receiver == CallerIdReceiver::own ? "the renderer's own" : "spandsp's");
    }
    return failed;
}
} // namespace velatone::render
