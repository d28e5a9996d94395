// What --help says around the options: what the renderer is, how it is
// started, and what holds for every mode (files, signals, exit statuses).

#include "declarations.h"

namespace velatone::render
{
std::string helpDescription()
{
    return "velatone-render: renders a phone number through the Velatone instrument to an audio file (and MIDI), offline, with the same "
           "voices, tone modes, sequencer and line effects as the plug-in.";
}

std::string helpUsage()
{
    return "Usage: velatone-render --number TEXT [options]\n"
           "       velatone-render --batch FILE [--jobs N] [options]\n"
           "       velatone-render --suite NAME -o DIR | --suite NAME --describe\n"
           "       velatone-render --evaluate DIR --receiver RECEIVER [--jobs N] [--report OUT [--report-images svg|png]]\n"
           "       velatone-render --report OUT --compare RESULTS... [--report-images svg|png]\n"
           "       velatone-render --help\n"
           "Any of them may take --config FILE for its options.\n\n";
}

std::string helpFooter()
{
    return R"(Files are written whole or not at all: each goes to a hidden temporary file
beside it that is renamed at the end, so an existing file is replaced whole and
keeps its permissions; a read-only file is refused, and a symbolic link is
followed, not replaced. A path is taken as written: "~" is a folder's name
unless the shell expanded it. "-" is standard output, for raw formats (a WAV
header is finished at the end, which a pipe cannot take back), and a device
or a FIFO (/dev/null, say) is written as it goes; the reports (--verify) then
go to standard error. Two outputs on one file, or an output on the --state it
reads, are refused. A WAV file that would pass 4 GiB, which its header cannot
count, is written as RF64 (a line on standard error says so).
SIGINT (Ctrl-C) or SIGTERM stops the render at once and removes the unfinished
files; in a batch or a suite the rows already finished keep theirs, and an
evaluation ends its receivers first. A second signal ends the process at once,
still removing them (and ending the receivers' process groups).
A progress bar appears on standard error when a render or batch takes longer
than a second and standard error is a terminal.
An option is given once (--set as often as wanted); "--name value" and
"--name=value" are the same. A number is decimal (--seed may also be
hexadecimal, 0x...), and a whole number has no fraction.

Exit status
  0  success
  1  unexpected failure; --evaluate: the receiver failed on a file (and
     contradicted nothing)
  2  bad command line: unknown option, bad value, value outside its range, an
     option given twice or with a mode it does not go with, a number with no
     dialable character, an output name the renderer cannot write
  3  the state file or the --config file cannot be read or is not a saved
     state, --preset names no preset or a file that is none, an input is no
     regular file or passes its size limit; --evaluate:
     no manifest, or one this renderer cannot read (the message names the row
     and the field); --compare: results.json that cannot be read or are of
     another suite (the message names the file and the field)
  4  an output file cannot be written, or standard output failed; --report:
     the chart library is not installed; --report-images: Node.js, Chromium
     or playwright-core is missing, or the page's charts could not be drawn
  5  --verify (or either receiver of --verify-with) decoded other digits
     than the number, or with --caller-id another message than the one sent;
     --evaluate: the receiver contradicts a verdict
  130  interrupted by SIGINT or SIGTERM
A batch exits with 0 when every row succeeded, otherwise with the highest status
of its rows (2 for a row that was skipped), with 2 when it is refused whole, and
with 130 when interrupted.

Examples
  velatone-render -n "+1 (555) 0199" -o number.wav --verify
  velatone-render -n 5551234 --program "Phone Line" --mode spec --seed 7 -o line.wav
  velatone-render -n "12#" --tempo 140 --rate 1/16 --midi-out keys.mid -o keys.wav
  velatone-render -n 5550199 --program "Phone Line" -o prompt.ulaw --verify
  velatone-render -n 123A456B789C*0#D --level -10 --twist 4 --offset-low -1.5 \
      --snr 20 --codec gsm -o line.wav --verify-with spandsp
  velatone-render --caller-id "5550199,Jane Doe" -o cid.wav --verify
  velatone-render --batch numbers.csv --program "Phone Line" --verify
  velatone-render --config campaign.ini -n 5550199 -o take.wav
  velatone-render --suite q24 -o q24 && velatone-render --evaluate q24 --receiver spandsp
  velatone-render --evaluate q24 --receiver own --report q24-own
  velatone-render --report both --compare q24-own/results.json q24-spandsp/results.json
)";
}
} // namespace velatone::render
