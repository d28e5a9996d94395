#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace velatone
{
/** One step of a phone-number pattern: a key, a rest or a tie. */
struct ArpStep
{
    int keyIndex = -1; // 0..15, or -1 for a rest or an empty step
    float velocity = 1.0f;
    bool isRest = false;
    bool isTie = false;
    char label = '\0';
};

/** One pattern slot: its steps, their canonical text, and the most steps it may hold. */
struct ArpSlot
{
    static constexpr int kMaxSteps = 16;
    static constexpr int kDefaultLength = 8;

    std::array<ArpStep, kMaxSteps> arpSteps {};
    std::array<char, kMaxSteps + 1> arpText {};
    int arpStepCount = 0;
    int arpSlotLength = kDefaultLength;

    /** Replaces the steps with `text` parsed in the pattern syntax, as far as the
        length allows. Velocity tokens (MIDI 0..127) apply by step position; a
        missing list or token gives 1.0. */
    void parse (const juce::String& text, const juce::StringArray* velocities);

    /** Appends a played key if there is room; returns false when the slot is full. */
    bool appendKey (int keyIndex, float velocity);

    /** Sets the length (clamped to 1..16) and drops the steps beyond it. */
    void trim (int length);

    void clear();

    int limit() const noexcept { return juce::jlimit (1, kMaxSteps, arpSlotLength); }
    juce::String text() const { return juce::String (arpText.data(), (size_t) arpStepCount); }
};

namespace patterns
{
    inline constexpr int kNumSlots = 8;
    inline constexpr const char* kDefaultNumber = "5551234";

    // The pattern syntax's symbols besides the keys; a rest and a tie are
    // written back as kRest and kTie.
    inline constexpr char kRest = '.';
    inline constexpr char kSpaceRest = ' '; // read as a rest, so that "555 1234" reads as written
    inline constexpr char kTie = '_';

    /** Reads a phone number in the pattern syntax, one step at a time: a key
        character is a key, kRest or kSpaceRest a rest, kTie a tie to the latest
        key (a rest before any key), and anything else (dashes, brackets, plus
        signs) is not part of a number and is skipped. The sequencer and the
        renderer both read numbers with it. */
    class StepReader
    {
    public:
        explicit StepReader (const juce::String& textToRead) noexcept
            : text (textToRead)
            , next (text.getCharPointer())
        {
        }

        /** The next step in `step` (velocity left at 1), or false at the end of the text. */
        bool read (ArpStep& step) noexcept;

    private:
        juce::String text;
        juce::String::CharPointerType next;
        int lastKey = -1;
    };

    /** The key index of a key character ("0".."9", "*", "#", "A".."D" in either case), or -1. */
    int parseDigitToKeyIndex (juce::juce_wchar c) noexcept;

    /** The label character of key index 0..15. */
    char labelOf (int keyIndex) noexcept;
} // namespace patterns
} // namespace velatone
