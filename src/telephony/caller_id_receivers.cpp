#include "caller_id_receivers.h"

#include "spandsp_adsi.h"
#include "spandsp_signal_receivers.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

namespace velatone::telephony::callerid
{
namespace
{

    constexpr int kChunkSamples = 160;
    constexpr int kIdleMarks = 10; // marks that make the line idle, before a message's first start bit
    constexpr std::size_t kDateTimeLength = 8;

    template <typename Feed>
    void feedLine (const float* samples, int numSamples, double sampleRate, Feed&& feed)
    {
        auto pcm = linePcm (samples, numSamples, sampleRate);
        for (size_t at = 0; at < pcm.size(); at += kChunkSamples)
            feed (pcm.data() + at, (int) std::min<size_t> (kChunkSamples, pcm.size() - at));
    }

    bool digitsOnly (const std::string& s)
    {
        return std::all_of (s.begin(), s.end(), [] (char c)
                            { return c >= '0' && c <= '9'; });
    }

    /** The renderer's reading of a whole message (type, length, body; the
        checksum checked already). */
    std::optional<Fields> readMessage (const std::vector<std::uint8_t>& msg)
    {
        Fields f;
        f.messageType = msg[0];
        const auto end = msg.size();
        if (msg[0] == CLASS_SDMF_CALLERID)
        {
            if (end < 2 + kDateTimeLength + 1)
                return std::nullopt;
            f.dateTime.assign (msg.begin() + 2, msg.begin() + 2 + (long) kDateTimeLength);
            f.number.assign (msg.begin() + 2 + (long) kDateTimeLength, msg.end());
        }
        else if (msg[0] == CLASS_MDMF_CALLERID)
        {
            for (size_t at = 2; at < end;)
            {
                if (at + 2 > end || at + 2 + (size_t) msg[at + 1] > end)
                    return std::nullopt;
                const auto type = msg[at];
                const auto length = (size_t) msg[at + 1];
                const std::string body (msg.begin() + (long) at + 2, msg.begin() + (long) (at + 2 + length));
                at += 2 + length;
                auto* field = type == CLIP_DATETIME ? &f.dateTime : type == CLIP_CALLER_NUMBER ? &f.number
                                                                : type == CLIP_CALLER_NAME     ? &f.name
                                                                                               : nullptr;
                if (field == nullptr)
                    continue; // a parameter the renderer does not show
                if (! field->empty() || body.empty())
                    return std::nullopt;
                *field = body;
            }
        }
        else
        {
            return std::nullopt;
        }
        if (! digitsOnly (f.dateTime) || (! f.dateTime.empty() && f.dateTime.size() != kDateTimeLength) || ! digitsOnly (f.number))
            return std::nullopt;
        return f;
    }

    /** Frames the demodulator's bits into bytes and the bytes into messages. */
    class Framer
    {
    public:
        void put (int bit)
        {
            if (bit < 0)
            {
                // The carrier came or went: whatever was under way is lost.
                if (bit == SIG_STATUS_CARRIER_UP || bit == SIG_STATUS_CARRIER_DOWN)
                    abandon();
                return;
            }
            bit &= 1;
            if (bitInByte == 0)
            {
                if (bit == 1)
                {
                    ++marks;
                    return;
                }
                if (message.empty() && marks < kIdleMarks)
                {
                    marks = 0;
                    return; // the seizure's alternations, or noise: no start bit yet
                }
                marks = 0;
                bitInByte = 1;
                byte = 0;
                return;
            }
            if (bitInByte <= 8)
            {
                byte |= bit << (bitInByte - 1);
                ++bitInByte;
                return;
            }
            bitInByte = 0;
            if (bit != 1)
            {
                abandon(); // a framing error: the stop bit is a space
                return;
            }
            message.push_back ((std::uint8_t) byte);
            if (message.size() >= 3 && message.size() == (size_t) message[1] + 3)
                finish();
        }

        Reception reception;

    private:
        /** Bytes cut short by a framing error or the carrier's end are not
            counted: on a noisy line the demodulator makes them of the noise. */
        void abandon()
        {
            message.clear();
            bitInByte = 0;
            marks = 0;
        }

        void finish()
        {
            const auto sent = message.back();
            message.pop_back();
            const auto fields = checksumOf (message) == sent ? readMessage (message) : std::nullopt;
            if (fields)
                reception.messages.push_back (*fields);
            else
                ++reception.dropped;
            message.clear();
        }

        std::vector<std::uint8_t> message;
        int bitInByte = 0, byte = 0, marks = 0;
    };
} // namespace

Reception receiveWithSpandsp (Standard standard, const float* samples, int numSamples, double sampleRate)
{
    struct Heard
    {
        Standard standard;
        Reception reception;
    } heard { standard, {} };
    const AdsiReceiver rx (adsi_rx_init (
        nullptr, infoOf (standard).adsiStandard, [] (void* user, const std::uint8_t* msg, int len)
        {
            auto& h = *static_cast<Heard*> (user);
            if (const auto fields = fieldsOf (h.standard, msg, len))
                h.reception.messages.push_back (*fields);
            else
                ++h.reception.dropped; },
        &heard));
    if (rx == nullptr)
        throw std::runtime_error ("spandsp's ADSI receiver would not start");
    feedLine (samples, numSamples, sampleRate, [&] (const std::int16_t* pcm, int n)
              { adsi_rx (rx.get(), pcm, n); });
    return heard.reception;
}

Reception receiveFsk (Standard standard, const float* samples, int numSamples, double sampleRate)
{
    if (! infoOf (standard).isFsk)
        throw std::invalid_argument ("the DTMF form has no FSK to demodulate");
    Framer framer;
    const FskReceiver rx (fsk_rx_init (
        nullptr, &spandspModemOf (standard), FSK_FRAME_MODE_ASYNC, [] (void* user, int bit)
        { static_cast<Framer*> (user)->put (bit); },
        &framer));
    if (rx == nullptr)
        throw std::runtime_error ("spandsp's FSK receiver would not start");
    fsk_rx_signal_cutoff (rx.get(), kOwnCarrierDbm0);
    feedLine (samples, numSamples, sampleRate, [&] (const std::int16_t* pcm, int n)
              { fsk_rx (rx.get(), pcm, n); });
    return framer.reception;
}

Reception readDtmfMessage (const std::string& digits)
{
    Reception r;
    if (digits.empty())
        return r;
    const auto well = digits.size() >= 3 && digits.front() == CLIP_DTMF_C_CALLER_NUMBER && digits.back() == CLIP_DTMF_C_TERMINATED
                      && digitsOnly (digits.substr (1, digits.size() - 2));
    if (! well)
    {
        r.dropped = 1;
        return r;
    }
    Fields f;
    f.messageType = CLIP_DTMF_C_TERMINATED;
    f.number = digits.substr (1, digits.size() - 2);
    r.messages.push_back (f);
    return r;
}
} // namespace velatone::telephony::callerid
