#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace velatone::render
{
/** A progress bar on standard error. It stays silent unless standard error is a
    terminal and the render has already taken a second, so that short renders
    and scripts see nothing. One thread draws it. */
class ProgressBar
{
public:
    ProgressBar();
    ~ProgressBar();

    /** Draws the bar at `fraction` (0 to 1), with `detail` after the percentage. */
    void update (double fraction, const std::string& detail = {});

    /** Erases the bar, so that other text can go to the terminal; the next
        update draws it again. */
    void clear();

private:
    using Clock = std::chrono::steady_clock;

    bool enabled = false;
    bool shown = false;
    Clock::time_point started;
    Clock::time_point lastDrawn;
};
} // namespace velatone::render
