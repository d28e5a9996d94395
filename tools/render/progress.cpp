/*
 * Draws the bar by rewriting one terminal line. `update` decides whether a draw is due and `clear`
 * erases the line; `shown` links them, so clearing without a bar writes nothing.
 */
#include "progress.h"

#include <algorithm>
#include <string>
#include <unistd.h>

namespace velatone::render
{
namespace
{
    constexpr auto kQuietFor = std::chrono::seconds (1);
    constexpr auto kRedrawEvery = std::chrono::milliseconds (100);
    constexpr int kBarWidth = 40;
} // namespace

ProgressBar::ProgressBar()
    : enabled (isatty (STDERR_FILENO) != 0)
    , started (Clock::now())
{
}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::clear()
{
    if (shown)
        std::fputs ("\r\033[K", stderr); // leave the line as it was
    shown = false;
}

void ProgressBar::update (double fraction, const std::string& detail)
{
    if (! enabled)
        return;

    const auto now = Clock::now();
    // A full bar skips the redraw limit but not the quiet second; after clear() the limit does not
    // apply either.
    if (now - started < kQuietFor || (shown && now - lastDrawn < kRedrawEvery && fraction < 1.0))
        return;

    fraction = std::clamp (fraction, 0.0, 1.0);
    // Truncated: 0.99 fills 39 of 40 cells, so nothing below 1.0 looks finished.
    const auto filled = (int) (fraction * kBarWidth);
    const auto bar = std::string ((size_t) filled, '#') + std::string ((size_t) (kBarWidth - filled), '-');
    std::fprintf (stderr, "\rrendering [%s] %3d%%%s%s", bar.c_str(), (int) (fraction * 100.0), detail.empty() ? "" : " ", detail.c_str());
    std::fflush (stderr);
    shown = true;
    lastDrawn = now;
}
} // namespace velatone::render
