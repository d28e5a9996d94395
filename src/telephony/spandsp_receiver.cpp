#include "spandsp_receiver.h"

#include "codec.h"
#include "levels.h"
#include "resampler.h"
#include "spandsp_headers.h"

#include <array>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace velatone::telephony
{
namespace
{
    struct ReceiverRelease
    {
        void operator() (dtmf_rx_state_t* state) const noexcept { dtmf_rx_free (state); }
    };

    void appendDigits (void* keys, const char* digits, int length)
    {
        static_cast<std::string*> (keys)->append (digits, (size_t) std::max (0, length));
    }

    constexpr int kChunkSamples = 160;

    /** spandsp fills its shared filter tables when it sets up its first
        receiver; doing that once, before any other, keeps receivers that start
        together on several threads from writing them at the same time. */
    void prepareSharedTables()
    {
        static std::once_flag once;
        std::call_once (once, []
                        { dtmf_rx_free (dtmf_rx_init (nullptr, nullptr, nullptr)); });
    }
} // namespace

SpandspDtmfReceiver::SpandspDtmfReceiver (DtmfReceiverOptions receiverOptions)
    : options (receiverOptions)
{
}

std::string SpandspDtmfReceiver::decode (const float* samples, int numSamples, double sampleRate) const
{
    std::string keys;
    for (const auto& k : decodeKeys (samples, numSamples, sampleRate))
        keys += k.key;
    return keys;
}

std::vector<HeardKey> SpandspDtmfReceiver::decodeKeys (const float* samples, int numSamples, double sampleRate) const
{
    const auto line = resampleWhole (samples, numSamples, sampleRate, kLineSampleRate,
                                     resampledLength (numSamples, sampleRate, kLineSampleRate));

    // The receiver hands over each key as it recognises it, so a long
    // recording never overflows its own short buffer of keys.
    std::string keys;
    prepareSharedTables();
    std::unique_ptr<dtmf_rx_state_t, ReceiverRelease> receiver (dtmf_rx_init (nullptr, appendDigits, &keys));
    if (receiver == nullptr)
        throw std::runtime_error ("spandsp could not set up a DTMF receiver");
    dtmf_rx_parms (receiver.get(), options.filterDialTone ? 1 : 0, options.twistDb, options.reverseTwistDb, options.thresholdDbm0);

    std::vector<HeardKey> heard;
    std::array<std::int16_t, kChunkSamples> pcm;
    for (size_t offset = 0; offset < line.size(); offset += pcm.size())
    {
        const auto length = std::min (pcm.size(), line.size() - offset);
        for (size_t i = 0; i < length; ++i)
            pcm[i] = toPcm16 (line[offset + i]);
        dtmf_rx (receiver.get(), pcm.data(), (int) length);
        // A key reported in this chunk is timed by the chunk's start.
        for (auto k = heard.size(); k < keys.size(); ++k)
            heard.push_back ({ keys[k], (double) offset / kLineSampleRate });
    }
    return heard;
}
} // namespace velatone::telephony
