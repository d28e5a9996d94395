/*
 * Turns recorded audio into the telephone signals spandsp hears in it: Bell MF or R2 digits as a
 * string, and modem connect tones as a timed list. Both decoders first bring the audio to 16-bit
 * line samples with linePcm, then run prepareSharedTables, then set up a fresh receiver, so no
 * state passes from one call to the next apart from the shared tables. Bell MF and connect tones
 * arrive through callbacks that write into the caller's locals, while R2 is polled after each
 * block.
 */
#include "spandsp_signal_receivers.h"

#include "codec.h"
#include "levels.h"
#include "resampler.h"
#include "spandsp_headers.h"

#include <spandsp/bell_r2_mf.h>
#include <spandsp/modem_connect_tones.h>

#include <array>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace velatone::telephony
{
namespace
{
    // A unique_ptr skips its deleter when it holds null, so a failed set-up never reaches
    // spandsp's free call.
    struct BellRelease
    {
        void operator() (bell_mf_rx_state_t* s) const noexcept { bell_mf_rx_free (s); }
    };
    struct R2Release
    {
        void operator() (r2_mf_rx_state_t* s) const noexcept { r2_mf_rx_free (s); }
    };
    struct ConnectRelease
    {
        void operator() (modem_connect_tones_rx_state_t* s) const noexcept { modem_connect_tones_rx_free (s); }
    };

    // The R2 receiver decides once per block of 133 samples at 8 kHz.
    constexpr int kR2BlockSamples = 133;
    constexpr int kR2BlocksToCount = 2;
    constexpr int kChunkSamples = 160;

    /** spandsp fills each receiver's shared Goertzel tables when it sets up the
        first one: done once, before any other, so that receivers starting on
        several threads never write them together. */
    void prepareSharedTables()
    {
        static std::once_flag once;
        // Threads that arrive while the first is still filling the tables wait here until it has
        // finished, so this must run before a decoder sets up its own receiver.
        std::call_once (once, []
                        {
                            bell_mf_rx_free (bell_mf_rx_init (nullptr, nullptr, nullptr));
                            r2_mf_rx_free (r2_mf_rx_init (nullptr, 1, nullptr, nullptr));
                            for (const auto tone : { MODEM_CONNECT_TONES_FAX_CNG, MODEM_CONNECT_TONES_ANS, MODEM_CONNECT_TONES_ANSAM_PR })
                                modem_connect_tones_rx_free (modem_connect_tones_rx_init (nullptr, tone, nullptr, nullptr)); });
    }

    // spandsp calls this from inside bell_mf_rx; keys is the string whose address was given at
    // set-up.
    void appendDigits (void* keys, const char* digits, int length)
    {
        static_cast<std::string*> (keys)->append (digits, (size_t) std::max (0, length));
    }

    std::string decodeBellMf (const std::vector<std::int16_t>& pcm)
    {
        // Declared before the receiver, which keeps its address, so that it is destroyed after it.
        std::string heard;
        std::unique_ptr<bell_mf_rx_state_t, BellRelease> receiver (bell_mf_rx_init (nullptr, appendDigits, &heard));
        if (receiver == nullptr)
            throw std::runtime_error ("spandsp could not set up a Bell MF receiver");
        // The last chunk may be short: 400 samples go in as 160, 160 and 80.
        for (size_t offset = 0; offset < pcm.size(); offset += kChunkSamples)
            bell_mf_rx (receiver.get(), pcm.data() + offset, (int) std::min<size_t> (kChunkSamples, pcm.size() - offset));
        return heard;
    }

    // Counts a signal once, on its second block in a row. Verdicts of none, 5, 5, 5, none, 5, 5
    // give "55": the third 5 is already counted, and the gap clears the state so that the same
    // signal can count again.
    std::string decodeR2 (bool forward, const std::vector<std::int16_t>& pcm)
    {
        std::unique_ptr<r2_mf_rx_state_t, R2Release> receiver (r2_mf_rx_init (nullptr, forward ? 1 : 0, nullptr, nullptr));
        if (receiver == nullptr)
            throw std::runtime_error ("spandsp could not set up an R2 receiver");

        // Fed block by block, the receiver's verdict after each block is its
        // verdict for that block.
        std::string heard;
        int current = 0, heldBlocks = 0;
        bool counted = false;
        // A tail shorter than a block can yield no verdict and is left out: of 8000 samples, 60
        // blocks use 7980 and the last 20 go unheard.
        for (size_t offset = 0; offset + kR2BlockSamples <= pcm.size(); offset += kR2BlockSamples)
        {
            r2_mf_rx (receiver.get(), pcm.data() + offset, kR2BlockSamples);
            const auto code = r2_mf_rx_get (receiver.get());
            if (code != current)
            {
                current = code;
                heldBlocks = 0;
                counted = false;
            }
            if (current != 0 && ++heldBlocks >= kR2BlocksToCount && ! counted)
            {
                heard += (char) current;
                counted = true;
            }
        }
        return heard;
    }

    // Read in both directions, by codeOf and by reportConnectTone, so a new ConnectTone needs a
    // row here and a larger array size.
    constexpr std::array<std::pair<ConnectTone, int>, 6> kConnectCodes { {
        { ConnectTone::none, MODEM_CONNECT_TONES_NONE },
        { ConnectTone::faxCalling, MODEM_CONNECT_TONES_FAX_CNG },
        { ConnectTone::answer, MODEM_CONNECT_TONES_ANS },
        { ConnectTone::answerReversing, MODEM_CONNECT_TONES_ANS_PR },
        { ConnectTone::answerModulated, MODEM_CONNECT_TONES_ANSAM },
        { ConnectTone::answerModulatedReversing, MODEM_CONNECT_TONES_ANSAM_PR },
    } };

    int codeOf (ConnectTone tone)
    {
        for (const auto& [t, code] : kConnectCodes)
            if (t == tone)
                return code;
        return MODEM_CONNECT_TONES_NONE;
    }

    // What the callback shares with detectConnectTones: the loop there moves offset on, and the
    // callback reads it to time a tone.
    struct ConnectReports
    {
        std::vector<HeardConnectTone> heard;
        size_t offset = 0;
    };

    void reportConnectTone (void* user, int code, int, int)
    {
        auto* reports = static_cast<ConnectReports*> (user);
        if (code == MODEM_CONNECT_TONES_NONE)
            return;
        // A code this list does not name (a fax preamble, Bell's answer tone) reads as none.
        auto tone = ConnectTone::none;
        for (const auto& [t, c] : kConnectCodes)
            if (c == code)
                tone = t;
        // The offset is still that of the chunk being fed, so times fall on 20 ms steps: a report
        // during the chunk at sample 4800 reads 0.6 s.
        reports->heard.push_back ({ tone, (double) reports->offset / kLineSampleRate });
    }
} // namespace

std::vector<std::int16_t> linePcm (const float* samples, int numSamples, double sampleRate)
{
    const auto line = resampleWhole (samples, numSamples, sampleRate, kLineSampleRate, resampledLength (numSamples, sampleRate, kLineSampleRate));
    std::vector<std::int16_t> pcm (line.size());
    for (size_t i = 0; i < line.size(); ++i)
        pcm[i] = toPcm16 (line[i]);
    return pcm;
}

std::string decodeMf (MfCode code, const float* samples, int numSamples, double sampleRate)
{
    const auto pcm = linePcm (samples, numSamples, sampleRate);
    prepareSharedTables();
    if (code == MfCode::bellMf)
        return decodeBellMf (pcm);
    // Any code other than Bell MF and R2 forward is decoded as R2 backward.
    return decodeR2 (code == MfCode::r2Forward, pcm);
}

std::string nameOf (ConnectTone tone)
{
    return modem_connect_tone_to_str (codeOf (tone));
}

std::vector<HeardConnectTone> detectConnectTones (ConnectTone listenFor, const float* samples, int numSamples, double sampleRate)
{
    const auto toneType = codeOf (listenFor);
    const auto pcm = linePcm (samples, numSamples, sampleRate);
    prepareSharedTables();
    ConnectReports reports;
    std::unique_ptr<modem_connect_tones_rx_state_t, ConnectRelease> detector (modem_connect_tones_rx_init (nullptr, toneType, reportConnectTone, &reports));
    if (detector == nullptr)
        throw std::runtime_error ("spandsp could not set up a modem connect tone detector");
    // The offset advances after the detector returns, which keeps it at the chunk's start during
    // callbacks.
    for (; reports.offset < pcm.size(); reports.offset += kChunkSamples)
        modem_connect_tones_rx (detector.get(), pcm.data() + reports.offset, (int) std::min<size_t> (kChunkSamples, pcm.size() - reports.offset));
    return reports.heard;
}
} // namespace velatone::telephony
