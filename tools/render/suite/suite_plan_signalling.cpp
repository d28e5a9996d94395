// The suites of the trunk signalling systems (r1, r2): each file holds a
// system's signals at its standard's timing and level, one property of them
// swept, as q24's files hold the sixteen DTMF keys.

#include "suite_limits_signalling.h"
#include "suite_plan.h"

#include <algorithm>

namespace velatone::render::suite
{
namespace
{
    // How often a KP file presses KP: enough presses that one heard by chance
    // does not pass for the file's.
    constexpr int kKpPresses = 8;

    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }

    /** The timing and level every file of the system starts from. */
    struct SystemReference
    {
        double toneMs, levelDbm0;
    };

    SystemReference referenceOf (signalling::System system)
    {
        if (system == signalling::System::mfR1)
            return { signalling_limits::kR1ToneMs, signalling_limits::kR1LevelDbm0 };
        return { signalling_limits::kR2ToneMs, signalling_limits::kR2LevelDbm0 };
    }

    /** Where `hz` stands in the ascending set of the system's frequencies. */
    int rankOf (signalling::System system, double hz)
    {
        std::vector<double> set;
        for (const auto& s : signalling::tableOf (system).keys)
            for (auto f : { s.lowHz, s.highHz })
                if (f > 0.0 && std::find (set.begin(), set.end(), f) == set.end())
                    set.push_back (f);
        return (int) std::count_if (set.begin(), set.end(), [hz] (double f)
                                    { return f < hz; });
    }

    bool holds (signalling::System system, const signalling::Signal& signal, SignalSet signals)
    {
        if (! signal.isPair())
            return false;
        const auto kp = juce::String (signal.label) == "KP";
        const auto adjacent = std::abs (rankOf (system, signal.highHz) - rankOf (system, signal.lowHz)) == 1;
        switch (signals)
        {
            case SignalSet::every: return true;
            case SignalSet::butKp: return ! kp;
            case SignalSet::kpAlone: return kp;
            case SignalSet::adjacent: return adjacent;
            case SignalSet::apart: return ! adjacent;
        }
        return false;
    }

    /** The systems of the suite's rows, each once, in the rows' order. */
    std::vector<signalling::System> systemsOf (const SuiteLimits& suite)
    {
        std::vector<signalling::System> systems;
        for (const auto& p : suite.properties)
            if (std::find (systems.begin(), systems.end(), p.system) == systems.end())
                systems.push_back (p.system);
        return systems;
    }

    juce::StringArray systemOptions (signalling::System system, const juce::StringArray& swept)
    {
        const auto reference = referenceOf (system);
        juce::StringArray options { "--signalling", signalling::tableOf (system).optionName, "--level", valueText (reference.levelDbm0) };
        options.addArray (sweptOptions (properties::toneMs, reference.toneMs));
        options.addArray (sweptOptions (properties::pauseMs, reference.toneMs));
        return withOptions (options, swept);
    }

    SuiteFile fileFor (const SuiteLimits& suite, const PropertyLimits* row, signalling::System system, double value, telephony::Codec codec, int seed)
    {
        SuiteFile f;
        f.property = row != nullptr ? text (row->property) : text (kReference);
        f.value = value;
        f.unit = row != nullptr ? text (row->unit) : juce::String();
        f.codec = text (telephony::codecName (codec));
        f.verdict = row != nullptr ? suite.verdictFor (*row, value, codec) : Verdict::accept;
        f.signalling = system;
        f.digits = keysOf (system, row != nullptr ? row->signals : SignalSet::every);
        f.heardIfAccepted = f.digits;

        const auto swept = row != nullptr ? sweptOptions (row->tonesProperty(), value, referenceOf (system).levelDbm0) : juce::StringArray();
        f.options = toneFileOptions (f.digits, systemOptions (system, swept), codec, seed);

        f.file = f.codec + "/" + f.property;
        if (row != nullptr)
        {
            const auto crossesZero = std::min (row->first, row->last) < 0.0 && std::max (row->first, row->last) > 0.0;
            f.file << "_" << valueInFileName (value, f.unit, crossesZero);
        }
        else if (systemsOf (suite).size() > 1)
            f.file << "_" << signalling::tableOf (system).optionName;
        f.file << ".wav";
        return f;
    }
} // namespace

juce::String keysOf (signalling::System system, SignalSet signals)
{
    juce::String keys;
    for (int k = 0; k < signalling::kNumKeys; ++k)
        if (holds (system, signalling::signalOf (system, k), signals))
            keys << signalling::kKeyCharacters[(size_t) k];
    return signals == SignalSet::kpAlone ? juce::String::repeatedString (keys, kKpPresses) : keys;
}

std::vector<SuiteFile> planSignallingSuite (const SuiteLimits& suite)
{
    std::vector<SuiteFile> files;
    for (auto codec : kSuiteCodecs)
        for (auto system : systemsOf (suite))
        {
            files.push_back (fileFor (suite, nullptr, system, 0.0, codec, (int) files.size() + 1));
            for (const auto& p : suite.properties)
                if (p.system == system)
                    for (auto value : sweepValues (p))
                        files.push_back (fileFor (suite, &p, system, value, codec, (int) files.size() + 1));
        }
    return files;
}

juce::String describeSignalling (const SuiteLimits& suite)
{
    juce::String out;
    for (auto system : systemsOf (suite))
    {
        const auto reference = referenceOf (system);
        out << signalling::tableOf (system).name << ": each file holds the signals " << keysOf (system, SignalSet::every) << " (keypad characters,\n"
            << "each key sending its --signalling " << signalling::tableOf (system).optionName << " signal): tones of " << valueText (reference.toneMs)
            << " ms, pauses of " << valueText (reference.toneMs) << " ms,\n"
            << "each frequency at " << valueText (reference.levelDbm0) << " dBm0, unless the property swept says otherwise or\n"
            << "holds fewer signals.\n";
    }
    out << "At 8000 Hz mono 16-bit; each sweep varies one property, once on a clean line\n"
           "and once through each codec (pcmu, pcma, gsm).\n\n";
    return out;
}
} // namespace velatone::render::suite
