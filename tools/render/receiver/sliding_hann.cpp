#include "sliding_hann.h"

#include "dtmf_detector.h"
#include "wide_vectors.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <iterator>
#include <numbers>

namespace velatone::render::receiver
{
namespace
{
    using Complex = std::complex<double>;

    // A Hann window is a sum of three rectangular ones: its transform at a
    // frequency is half the rectangular window's there, less a quarter of the
    // rectangular window's one bin either side. A rectangular window's sum is
    // the difference of two running sums, which one resonator each keeps.
    constexpr size_t kTerms = 3;
    constexpr size_t kTones = 2;                    // the key's low tone, then its high tone
    constexpr size_t kResonators = kTones * kTerms; // each tone's three terms

    /** Written out: std::complex's product checks every result for infinities. */
    Complex times (Complex a, Complex b) { return { a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real() }; }

    /** One value for each of N searches: the searches' resonators, sums and
        samples side by side, so that one step works on all of them. */
    template <size_t N>
    using Lanes = std::array<double, N>;

    /** Complex numbers for each search, their real and imaginary parts apart.
        A plain aggregate, zeroed where it is declared: a constructor of its
        own would be a function the AVX version of the loop calls rather than
        one compiled into it. */
    template <size_t N>
    struct ComplexLanes
    {
        Lanes<N> re, im;
    };

    template <size_t N>
    using ResonatorLanes = std::array<Lanes<N>, kResonators>;
    template <size_t N>
    using SumLanes = std::array<ComplexLanes<N>, kResonators>;
    template <size_t N>
    using ToneLanes = std::array<ComplexLanes<N>, kTones>;
} // namespace

struct SlidingHann::KeyTerms
{
    std::array<double, kResonators> coeff {}; // 2 cos(w), the Goertzel recursion's
    std::array<double, kResonators> cosine {}, sine {};
    // The term's share of its tone's Hann sum, taken from the running sum just
    // before a frame's first sample and from the one at its last (there turned
    // back across the window, by exp(-j w N)).
    std::array<Complex, kResonators> atOpening {}, atClosing {};
};

namespace
{
    /** N searches' resonators run in step: each search's frames are fed the
        same way, from its own first frame on, so they are read at the same moments. */
    template <size_t N>
    class Lockstep
    {
    public:
        using KeyTerms = SlidingHann::KeyTerms;

        Lockstep (const FrameGrid& frameGrid, const std::array<const KeyTerms*, N>& terms)
            : grid (frameGrid)
        {
            for (size_t r = 0; r < kResonators; ++r)
                for (size_t lane = 0; lane < N; ++lane)
                {
                    const auto& t = *terms[lane];
                    coeff[r][lane] = t.coeff[r];
                    cosine[r][lane] = t.cosine[r];
                    sine[r][lane] = t.sine[r];
                    atOpening[r].re[lane] = t.atOpening[r].real();
                    atOpening[r].im[lane] = t.atOpening[r].imag();
                    atClosing[r].re[lane] = t.atClosing[r].real();
                    atClosing[r].im[lane] = t.atClosing[r].imag();
                }
        }

        std::array<FrameLevels, N> run (const float* samples, size_t numSamples, const std::array<const SpanSearch*, N>& searches)
        {
            std::array<FrameLevels, N> levels;
            size_t frames = 0; // the longest search's
            for (size_t lane = 0; lane < N; ++lane)
            {
                if (searches[lane] == nullptr)
                    continue;
                const auto count = searches[lane]->toFrame - searches[lane]->fromFrame + 1;
                levels[lane].low.resize (count);
                levels[lane].high.resize (count);
                frames = std::max (frames, count);
                findSignal (lane, *searches[lane], samples, numSamples);
            }
            // Each tone's sum before a frame's first sample, kept until its last sample is in.
            std::vector<ToneLanes<N>> opening (grid.window / grid.hop + 2, ToneLanes<N> {}); // nothing before the first frame: the sums start there
            slide (frames, opening, levels);
            return levels;
        }

    private:
        /** Feeds the searches' inputs through `frames` frames, writing each
            search's frames into its levels; `opening` is a ring of sums indexed
            by frame number modulo its size. */
        VELATONE_WIDE_VECTORS void slide (size_t frames, std::vector<ToneLanes<N>>& opening, std::array<FrameLevels, N>& levels)
        {
            // In its search's input, frame j covers samples [j hop, j hop + window).
            const auto before = [this] (size_t j)
            { return j * grid.hop; }; // samples fed before frame j's first
            const auto through = [this] (size_t j)
            { return j * grid.hop + grid.window; }; // samples fed through frame j's last

            const auto ringSize = opening.size();
            size_t fed = 0, nextOpening = 1, nextClosing = 0;
            while (nextClosing < frames)
            {
                const auto closingAt = through (nextClosing);
                const auto event = nextOpening < frames ? std::min (before (nextOpening), closingAt) : closingAt;
                for (; fed + 1 < event; fed += 2)
                    feedTwo (fed);
                if (fed < event)
                    feed (fed++);

                const auto sums = runningSums();
                if (nextOpening < frames && event == before (nextOpening))
                    opening[nextOpening++ % ringSize] = weighted (sums, atOpening);
                if (event == closingAt)
                {
                    const auto closing = weighted (sums, atClosing);
                    const auto& opened = opening[nextClosing % ringSize];
                    for (size_t lane = 0; lane < N; ++lane)
                        if (nextClosing < levels[lane].low.size())
                        {
                            // Taken here, the square roots wait on no one while the resonators wait on each other.
                            levels[lane].low[nextClosing] = std::sqrt (norm (closing[0], opened[0], lane));
                            levels[lane].high[nextClosing] = std::sqrt (norm (closing[1], opened[1], lane));
                        }
                    ++nextClosing;
                }
            }
        }

        /** |a - b|^2 in one lane. */
        VELATONE_INLINE_IN_WIDE_VECTORS static double norm (const ComplexLanes<N>& a, const ComplexLanes<N>& b, size_t lane)
        {
            const auto re = a.re[lane] - b.re[lane], im = a.im[lane] - b.im[lane];
            return re * re + im * im;
        }

        /** Where in a search's input the signal is: frame k covers samples
            [k hop - window/2, k hop - window/2 + window), the signal padded with silence. */
        void findSignal (size_t lane, const SpanSearch& search, const float* samples, size_t numSamples)
        {
            const auto first = (long long) (search.fromFrame * grid.hop) - (long long) (grid.window / 2);
            const auto inside = std::max (0LL, -first);
            signal[lane] = samples + (first + inside);
            signalFrom[lane] = (size_t) inside;
            signalLength[lane] = (size_t) std::max (0LL, (long long) numSamples - (first + inside));
        }

        /** Sample `i` of a lane's input: silence outside the signal, and for a lane without a search. */
        VELATONE_INLINE_IN_WIDE_VECTORS double inputAt (size_t lane, size_t i) const
        {
            const auto offset = i - signalFrom[lane]; // wraps round below the signal
            return offset < signalLength[lane] ? (double) signal[lane][offset] : 0.0;
        }

        VELATONE_INLINE_IN_WIDE_VECTORS Lanes<N> inputAt (size_t i) const
        {
            Lanes<N> x {};
            for (size_t lane = 0; lane < N; ++lane)
                x[lane] = inputAt (lane, i);
            return x;
        }

        // Each step is the Goertzel recursion s0 = (x - s2) + coeff s1, where
        // (x - s2) does not wait for the previous sample's product.
        VELATONE_INLINE_IN_WIDE_VECTORS void feed (size_t i)
        {
            const auto x = inputAt (i);
            for (size_t r = 0; r < kResonators; ++r)
                for (size_t lane = 0; lane < N; ++lane)
                {
                    const auto s0 = (x[lane] - s2[r][lane]) + coeff[r][lane] * s1[r][lane];
                    s2[r][lane] = s1[r][lane];
                    s1[r][lane] = s0;
                }
        }

        /** Samples i and i + 1, the same two steps as feeding them one by one,
            each step's result written over the state two samples old: so the
            states stay where they are instead of moving along every sample. */
        VELATONE_INLINE_IN_WIDE_VECTORS void feedTwo (size_t i)
        {
            const auto x0 = inputAt (i), x1 = inputAt (i + 1);
            for (size_t r = 0; r < kResonators; ++r)
                for (size_t lane = 0; lane < N; ++lane)
                {
                    s2[r][lane] = (x0[lane] - s2[r][lane]) + coeff[r][lane] * s1[r][lane];
                    s1[r][lane] = (x1[lane] - s1[r][lane]) + coeff[r][lane] * s2[r][lane];
                }
        }

        /** Each resonator's running sum of the samples so far, sum of x[k] exp(j w (n - k)) to the latest sample n. */
        VELATONE_INLINE_IN_WIDE_VECTORS SumLanes<N> runningSums() const
        {
            SumLanes<N> sums {};
            for (size_t r = 0; r < kResonators; ++r)
                for (size_t lane = 0; lane < N; ++lane)
                {
                    sums[r].re[lane] = s1[r][lane] - cosine[r][lane] * s2[r][lane];
                    sums[r].im[lane] = sine[r][lane] * s2[r][lane];
                }
            return sums;
        }

        /** Each tone's three running sums weighted by `weights` and added up. */
        VELATONE_INLINE_IN_WIDE_VECTORS static ToneLanes<N> weighted (const SumLanes<N>& sums, const SumLanes<N>& weights)
        {
            ToneLanes<N> tones {};
            for (size_t r = 0; r < kResonators; ++r)
                for (size_t lane = 0; lane < N; ++lane)
                {
                    const auto& w = weights[r];
                    const auto& y = sums[r];
                    tones[r / kTerms].re[lane] += w.re[lane] * y.re[lane] - w.im[lane] * y.im[lane];
                    tones[r / kTerms].im[lane] += w.re[lane] * y.im[lane] + w.im[lane] * y.re[lane];
                }
            return tones;
        }

        const FrameGrid& grid;
        ResonatorLanes<N> coeff {}, cosine {}, sine {};
        SumLanes<N> atOpening {}, atClosing {};
        ResonatorLanes<N> s1 {}, s2 {};
        std::array<const float*, N> signal {};
        std::array<size_t, N> signalFrom {}, signalLength {}; // none: a lane without a search hears silence
    };
} // namespace

SlidingHann::SlidingHann (const FrameGrid& frameGrid, double rate)
    : grid (frameGrid)
    , sampleRate (rate)
{
}

SlidingHann::~SlidingHann() = default;

const SlidingHann::KeyTerms& SlidingHann::termsFor (int key)
{
    auto& t = terms[(size_t) key];
    if (t != nullptr)
        return *t;

    t = std::make_unique<KeyTerms>();
    const auto binWidth = 2.0 * std::numbers::pi / (double) grid.window;
    const std::array<double, kTones> hz { dtmf_standard::kLowHz[(size_t) (key / 4)], dtmf_standard::kHighHz[(size_t) (key % 4)] };
    const auto halfBin = std::polar (1.0, 0.5 * binWidth);
    const std::array<Complex, kTerms> hannTerms { -0.25 * std::conj (halfBin), 0.5, -0.25 * halfBin };
    for (size_t tone = 0; tone < kTones; ++tone)
        for (size_t term = 0; term < kTerms; ++term)
        {
            const auto r = tone * kTerms + term;
            const auto w = 2.0 * std::numbers::pi * hz[tone] / sampleRate + ((double) term - 1.0) * binWidth;
            t->cosine[r] = std::cos (w);
            t->sine[r] = std::sin (w);
            t->coeff[r] = 2.0 * t->cosine[r];
            t->atOpening[r] = hannTerms[term];
            t->atClosing[r] = times (hannTerms[term], std::polar (1.0, -w * (double) grid.window));
        }
    return *t;
}

size_t SlidingHann::searchesAtOnce() { return hasWideVectors() ? kMostSearchesAtOnce : 2; }

template <size_t N>
std::vector<FrameLevels> SlidingHann::levelsOf (const float* samples, size_t numSamples, std::span<const SpanSearch* const> searches)
{
    // A lane left without a search runs the first one's resonators on silence.
    std::array<const SpanSearch*, N> lanes {};
    std::array<const KeyTerms*, N> keyTerms {};
    for (size_t lane = 0; lane < N; ++lane)
    {
        lanes[lane] = lane < searches.size() ? searches[lane] : nullptr;
        keyTerms[lane] = &termsFor ((lanes[lane] != nullptr ? lanes[lane] : searches[0])->key);
    }
    auto levels = Lockstep<N> (grid, keyTerms).run (samples, numSamples, lanes);
    return { std::make_move_iterator (levels.begin()), std::make_move_iterator (levels.begin() + (long) searches.size()) };
}

std::vector<FrameLevels> SlidingHann::levels (const float* samples, size_t numSamples, std::span<const SpanSearch* const> searches)
{
    if (searches.empty())
        return {};
    if (searches.size() <= 2)
        return levelsOf<2> (samples, numSamples, searches);
    return levelsOf<kMostSearchesAtOnce> (samples, numSamples, searches.first (std::min (searches.size(), kMostSearchesAtOnce)));
}
} // namespace velatone::render::receiver
