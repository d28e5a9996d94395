#include "codec.h"

#include "levels.h"
#include "spandsp_headers.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace velatone::telephony
{
namespace
{
    constexpr int kG726BitRate = 32000;
    constexpr int kGsmFrameSamples = 160;

    // Sample-by-sample coders run in chunks of this many samples, through
    // buffers on the stack.
    constexpr int kChunkSamples = 160;

    template <typename State, int (*release) (State*)>
    struct SpandspRelease
    {
        void operator() (State* state) const noexcept { release (state); }
    };

    template <typename State, int (*release) (State*)>
    using SpandspState = std::unique_ptr<State, SpandspRelease<State, release>>;

    /** Takes ownership of what a spandsp init function allocated. */
    template <typename Owner>
    Owner own (typename Owner::pointer state)
    {
        if (state == nullptr)
            throw std::runtime_error ("spandsp could not set up a codec");
        return Owner (state);
    }

    /** Runs a sample-by-sample coder (G.711, G.726) over the block, through
        spandsp's encode and decode functions of that coder. */
    template <typename State>
    void codeInChunks (State* encoder, int (*encode) (State*, std::uint8_t*, const std::int16_t*, int),
                       State* decoder, int (*decode) (State*, std::int16_t*, const std::uint8_t*, int),
                       const float* in, float* out, int numSamples) noexcept
    {
        std::array<std::int16_t, kChunkSamples> pcm;
        std::array<std::uint8_t, kChunkSamples> codes;
        for (int offset = 0; offset < numSamples; offset += kChunkSamples)
        {
            const auto length = std::min (kChunkSamples, numSamples - offset);
            for (int i = 0; i < length; ++i)
                pcm[(size_t) i] = toPcm16 (in[offset + i]);

            const auto numCodes = encode (encoder, codes.data(), pcm.data(), length);
            const auto decoded = std::clamp (decode (decoder, pcm.data(), codes.data(), numCodes), 0, length);

            for (int i = 0; i < decoded; ++i)
                out[offset + i] = fromPcm16 (pcm[(size_t) i]);
            std::fill (out + offset + decoded, out + offset + length, 0.0f);
        }
    }
} // namespace

int codecLatencySamples (Codec codec) { return codec == Codec::gsm ? kGsmFrameSamples : 0; }

//==============================================================================
struct CodecChannel::Coder
{
    using G711 = SpandspState<g711_state_t, g711_free>;
    using G726 = SpandspState<g726_state_t, g726_free>;
    using Gsm = SpandspState<gsm0610_state_t, gsm0610_free>;

    // G.711 keeps nothing from one sample to the next: one state serves both ways.
    G711 g711;
    G726 g726Encoder, g726Decoder;
    Gsm gsmEncoder, gsmDecoder;

    // GSM codes whole frames: one frame gathers while the one before it plays.
    std::array<std::int16_t, kGsmFrameSamples> gsmInput {}, gsmOutput {};
    int gsmPosition = 0;

    static int g711Law (Codec codec) { return codec == Codec::pcma ? G711_ALAW : G711_ULAW; }

    /** Allocates (state == nullptr) or re-initialises in place the spandsp states of `codec`. */
    static g711_state_t* initG711 (g711_state_t* state, Codec codec) { return g711_init (state, g711Law (codec)); }
    static g726_state_t* initG726 (g726_state_t* state) { return g726_init (state, kG726BitRate, G726_ENCODING_LINEAR, G726_PACKING_NONE); }
    static gsm0610_state_t* initGsm (gsm0610_state_t* state) { return gsm0610_init (state, GSM0610_PACKING_NONE); }

    explicit Coder (Codec codec)
    {
        switch (codec)
        {
            case Codec::pcmu:
            case Codec::pcma: g711 = own<G711> (initG711 (nullptr, codec)); break;
            case Codec::g726_32:
                g726Encoder = own<G726> (initG726 (nullptr));
                g726Decoder = own<G726> (initG726 (nullptr));
                break;
            case Codec::gsm:
                gsmEncoder = own<Gsm> (initGsm (nullptr));
                gsmDecoder = own<Gsm> (initGsm (nullptr));
                break;
            case Codec::none: break;
        }
    }

    void reset (Codec codec) noexcept
    {
        if (g711 != nullptr)
            initG711 (g711.get(), codec);
        if (g726Encoder != nullptr)
        {
            initG726 (g726Encoder.get());
            initG726 (g726Decoder.get());
        }
        if (gsmEncoder != nullptr)
        {
            initGsm (gsmEncoder.get());
            initGsm (gsmDecoder.get());
        }
        gsmInput.fill (0);
        gsmOutput.fill (0);
        gsmPosition = 0;
    }

    void processGsm (const float* in, float* out, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto sample = in[i]; // read before writing: `out` may be `in`
            out[i] = fromPcm16 (gsmOutput[(size_t) gsmPosition]);
            gsmInput[(size_t) gsmPosition] = toPcm16 (sample);

            if (++gsmPosition == kGsmFrameSamples)
            {
                // The unpacked frame holds each parameter in its own byte; the frame structure bounds it.
                std::array<std::uint8_t, sizeof (gsm0610_frame_t)> frame;
                const auto bytes = gsm0610_encode (gsmEncoder.get(), frame.data(), gsmInput.data(), kGsmFrameSamples);
                if (gsm0610_decode (gsmDecoder.get(), gsmOutput.data(), frame.data(), bytes) != kGsmFrameSamples)
                    gsmOutput.fill (0);
                gsmPosition = 0;
            }
        }
    }

    static void passThrough (const float* in, float* out, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = std::isfinite (in[i]) ? in[i] : 0.0f;
    }
};

CodecChannel::CodecChannel() = default;
CodecChannel::~CodecChannel() = default;
CodecChannel::CodecChannel (CodecChannel&&) noexcept = default;
CodecChannel& CodecChannel::operator= (CodecChannel&&) noexcept = default;

void CodecChannel::prepare (Codec codec)
{
    coder = std::make_unique<Coder> (codec);
    current = codec;
}

void CodecChannel::reset() noexcept
{
    if (coder != nullptr)
        coder->reset (current);
}

void CodecChannel::process (const float* in, float* out, int numSamples) noexcept
{
    if (coder == nullptr || numSamples <= 0)
    {
        Coder::passThrough (in, out, std::max (0, numSamples));
        return;
    }

    switch (current)
    {
        case Codec::pcmu:
        case Codec::pcma: codeInChunks (coder->g711.get(), g711_encode, coder->g711.get(), g711_decode, in, out, numSamples); break;
        case Codec::g726_32:
            codeInChunks (coder->g726Encoder.get(), g726_encode, coder->g726Decoder.get(), g726_decode, in, out, numSamples);
            break;
        case Codec::gsm: coder->processGsm (in, out, numSamples); break;
        case Codec::none: Coder::passThrough (in, out, numSamples); break;
    }
}
} // namespace velatone::telephony
