#include "caller_id_transmitter.h"

#include "levels.h"
#include "spandsp_adsi.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace velatone::telephony::callerid
{
namespace
{

    // After the message, marks that see its last bits out of the modem (spandsp's own choice).
    constexpr int kPostambleBits = 5;
    // spandsp's DTMF transmitter sends each tone of a pair at -10 dBm0.
    constexpr double kSpandspDtmfDbm0 = -10.0;
    constexpr int kBlock = 160;

    double gainFor (double fromDbm0, double toDbm0, double fullScaleDbm0)
    {
        // spandsp's samples put a full-scale sine at kFullScaleSineDbm0; the file puts it at fullScaleDbm0.
        return std::pow (10.0, (toDbm0 - fromDbm0 + kFullScaleSineDbm0 - fullScaleDbm0) / 20.0);
    }

    /** The bits of an FSK message as spandsp's ADSI transmitter frames them:
        seizure, marks, each byte with a start bit, its bits from the least
        significant and a stop bit, then the postamble's marks. */
    class MessageBits
    {
    public:
        explicit MessageBits (std::vector<std::uint8_t> b)
            : bytes (std::move (b))
        {
        }

        /** The next bit, or SIG_STATUS_END_OF_DATA after the last. */
        int next() noexcept
        {
            constexpr int kBitsPerByte = 10;
            const auto messageBits = (int) bytes.size() * kBitsPerByte;
            const auto n = position++;
            if (n < kSeizureBits)
                return n & 1;
            if (n < kSeizureBits + kMarkBits)
                return 1;
            const auto inMessage = n - kSeizureBits - kMarkBits;
            if (inMessage < messageBits)
            {
                const auto bit = inMessage % kBitsPerByte;
                if (bit == 0)
                    return 0;
                if (bit == kBitsPerByte - 1)
                    return 1;
                return (bytes[(size_t) (inMessage / kBitsPerByte)] >> (bit - 1)) & 1;
            }
            if (inMessage < messageBits + kPostambleBits)
                return 1;
            return SIG_STATUS_END_OF_DATA;
        }

        int lastBit = 1;

    private:
        std::vector<std::uint8_t> bytes;
        int position = 0;
    };

    std::vector<float> adsiSamples (adsi_tx_state_t* tx, double gain)
    {
        std::vector<float> out;
        std::array<std::int16_t, kBlock> block {};
        for (;;)
        {
            const auto n = adsi_tx (tx, block.data(), kBlock);
            if (n <= 0)
                break;
            for (int i = 0; i < n; ++i)
                out.push_back ((float) (fromPcm16 (block[(size_t) i]) * gain));
        }
        return out;
    }

    std::vector<float> shapedFsk (const Message& message, const FskShape& shape, double levelDbm0, double fullScaleDbm0)
    {
        auto bytes = messageBytes (message);
        bytes.push_back ((std::uint8_t) ((checksumOf (bytes) + shape.checksumError) & 0xFF));
        MessageBits bits (std::move (bytes));

        const auto& preset = spandspModemOf (message.standard);
        fsk_spec_t modem = preset;
        modem.freq_one = (int) std::lround (shape.markHz);
        modem.freq_zero = (int) std::lround (shape.spaceHz);
        modem.baud_rate = (int) std::lround (shape.baud * 100.0);
        const FskTransmitter tx (fsk_tx_init (
            nullptr, &modem, [] (void* user) -> int
            {
                                                                              auto& b = *static_cast<MessageBits*> (user);
                                                                              const auto bit = b.next();
                                                                              if (bit >= 0)
                                                                                  b.lastBit = bit;
                                                                              return bit; },
            &bits));
        if (tx == nullptr)
            throw std::runtime_error ("spandsp's FSK transmitter would not start");

        // One sample at a time, so that each sample's gain follows the bit it sends.
        const auto gain = gainFor ((double) preset.tx_level, levelDbm0, fullScaleDbm0);
        const auto markGain = gain * std::pow (10.0, -shape.twistDb / 40.0);
        const auto spaceGain = gain * std::pow (10.0, shape.twistDb / 40.0);
        std::vector<float> out;
        std::int16_t sample = 0;
        while (fsk_tx (tx.get(), &sample, 1) == 1)
            out.push_back ((float) (fromPcm16 (sample) * (bits.lastBit == 1 ? markGain : spaceGain)));
        return out;
    }
} // namespace

FskShape nominalShape (Standard standard) noexcept
{
    const auto& info = infoOf (standard);
    return { info.markHz, info.spaceHz, info.baud, 0.0, 0 };
}

bool sameSignal (const FskShape& a, const FskShape& b) noexcept
{
    const auto same = [] (double x, double y, double unit)
    { return std::lround (x / unit) == std::lround (y / unit); };
    constexpr double kHundredth = 0.01, kTwistStep = 1.0e-6;
    return same (a.markHz, b.markHz, 1.0) && same (a.spaceHz, b.spaceHz, 1.0) && same (a.baud, b.baud, kHundredth) && same (a.twistDb, b.twistDb, kTwistStep)
           && a.checksumError == b.checksumError;
}

double nominalLevelDbm0 (Standard standard) noexcept
{
    return standard == Standard::dtmf ? kSpandspDtmfDbm0 : (double) spandspModemOf (standard).tx_level;
}

std::vector<float> transmit (const Message& message, double levelDbm0, double fullScaleDbm0, const std::optional<FskShape>& shape)
{
    const auto& info = infoOf (message.standard);
    if (shape && info.isFsk && ! sameSignal (*shape, nominalShape (message.standard)))
        return shapedFsk (message, *shape, levelDbm0, fullScaleDbm0);

    const AdsiTransmitter tx (adsi_tx_init (nullptr, info.adsiStandard));
    if (tx == nullptr)
        throw std::runtime_error ("spandsp's ADSI transmitter would not start");
    adsi_tx_set_preamble (tx.get(), kSeizureBits, kMarkBits, kPostambleBits, 1);
    const auto bytes = messageBytes (message);
    if (adsi_tx_put_message (tx.get(), bytes.data(), (int) bytes.size()) <= 0 && info.isFsk)
        throw std::runtime_error ("spandsp's ADSI transmitter refused the message");
    return adsiSamples (tx.get(), gainFor (nominalLevelDbm0 (message.standard), levelDbm0, fullScaleDbm0));
}

std::vector<float> alertSignal (double gainDb, double fullScaleDbm0)
{
    // An FSK transmitter starts its modem at once and would follow the alert
    // with an empty message's bits; the DTMF form's sends nothing until it has digits.
    const AdsiTransmitter tx (adsi_tx_init (nullptr, ADSI_STANDARD_CLIP_DTMF));
    if (tx == nullptr)
        throw std::runtime_error ("spandsp's ADSI transmitter would not start");
    adsi_tx_send_alert_tone (tx.get());
    return adsiSamples (tx.get(), gainFor (0.0, gainDb, fullScaleDbm0));
}
} // namespace velatone::telephony::callerid
