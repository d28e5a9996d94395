/*
 * Paints the editor's widgets into images and checks sampled pixels, along with colour ids, bounds
 * and slider settings, against expected values. The tests build the widgets directly at fixed
 * sizes, so the pixel coordinates follow from the geometry and have to be worked out again when a
 * size or a layout changes. The scope tests take a longer path: a constant block goes into the
 * processor's ring, refreshTrace brings it into the display's snapshot, and painting draws that
 * snapshot. Capture therefore comes before refresh, and refresh before painting.
 */
#include "editor.h"
#include "support/paint.h"
#include "support/test_helpers.h"

#include <vector>

namespace velatone::test
{
namespace
{
    const juce::Colour kAccent { 0xff5ea8b8 };

    class WidgetTest : public ProcessorTest
    {
    protected:
        void SetUp() override
        {
            ProcessorTest::SetUp();
            prepare();
        }

        /** Fills the processor's scope ring with one value, as rendered output would. */
        void fillScope (float value)
        {
            // As long as the 2048-sample snapshot, so one capture replaces the whole trace. A
            // shorter block would leave older samples in it, and a second identical fill could
            // then count as a change.
            juce::AudioBuffer<float> block (2, 2048);
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), value, block.getNumSamples());
            ProcessorInspector::captureScope (*processor, block);
        }

        // Builds a new display for each call, so nothing carries over from an earlier trace.
        // Without the refresh the snapshot would still be empty and the image would show the grid
        // alone.
        juce::Image paintScope (float value)
        {
            fillScope (value);
            WaveformDisplay scope (*processor);
            scope.setSize (200, 92);
            scope.refreshTrace();
            return paintToImage (scope);
        }

        /** The knob face's vertical gradient at a pixel row, from the face's top edge (8) to its bottom (56). */
        static juce::Colour knobFaceAt (int row)
        {
            // The half samples the gradient at the pixel's centre: row 40 gives (40.5 - 8) / 48,
            // about 0.68 of the way to the darker bottom colour.
            const auto t = ((float) row + 0.5f - 8.0f) / 48.0f;
            return juce::Colour (0xff4a5a68).interpolatedWith (juce::Colour (0xff2a3a48), t);
        }
    };

    // Exact comparison without a tolerance, for images that should come from identical drawing.
    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        // The loops cover the size of a alone, so a larger b would otherwise pass on the part they
        // share.
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
} // namespace

//==============================================================================
TEST_F (WidgetTest, StyleColoursOnlyThePopupMenus)
{
    const Style style;
    const juce::LookAndFeel_V4 plain;

    const std::vector<std::pair<int, juce::uint32>> menuColours {
        { juce::PopupMenu::backgroundColourId, 0xff2a3a48 },
        { juce::PopupMenu::textColourId, 0xfff0f4f8 },
        { juce::PopupMenu::headerTextColourId, 0xff7ec8d8 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff5ea8b8 },
        { juce::PopupMenu::highlightedTextColourId, 0xff1a2830 },
    };
    for (const auto& [id, argb] : menuColours)
        EXPECT_EQ (style.findColour (id), juce::Colour (argb)) << std::hex << id;

    // Compared with an unmodified look and feel rather than with literals, so the expectation
    // follows the framework's own defaults. The casts give the ids, which come from different
    // enums, the one type that the braced list needs.
    for (const auto id : { (int) juce::ComboBox::backgroundColourId, (int) juce::TextButton::buttonColourId,
                           (int) juce::Slider::thumbColourId, (int) juce::ResizableWindow::backgroundColourId })
        EXPECT_EQ (style.findColour (id), plain.findColour (id)) << std::hex << id;
}

//==============================================================================
TEST_F (WidgetTest, KnobPaintsRimFaceAndHighlight)
{
    RotaryKnob knob;
    knob.setSize (64, 64);
    // The range comes before the value, because a slider fits a new value to the range it has at
    // that moment.
    knob.slider.setRange (0.0, 1.0);
    knob.slider.setValue (0.5); // the pointer points straight up, clear of the sampled pixels

    const auto image = paintToImage (knob);

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "outside the rim";
    EXPECT_TRUE (rgbNear (image.getPixelAt (3, 32), juce::Colour (0xffc8d0d8))) << "rim";
    EXPECT_TRUE (rgbNear (image.getPixelAt (45, 40), knobFaceAt (40))) << "face, lower right";
    EXPECT_TRUE (rgbNear (image.getPixelAt (24, 30), knobFaceAt (30))) << "face, just below the highlight";

    // At row 19 the face's red is about 66; laying 30 % of the highlight's 106 over it gives about
    // 78. Column 24 is sampled at row 30 too, where the plain face shows, so the pair also bounds
    // the highlight from below.
    const auto highlight = knobFaceAt (19).overlaidWith (juce::Colour (0xff6a7a88).withAlpha (0.3f));
    EXPECT_TRUE (rgbNear (image.getPixelAt (24, 19), highlight)) << "highlight";
}

// The pointer is 16.8 px long from the centre (32, 32) of a 64 px knob: a pixel
// just inside its end is the pointer colour, one just beyond it the face.
TEST_F (WidgetTest, KnobPointerEndsWhereTheValueSays)
{
    struct Row
    {
        double value;
        juce::Point<int> onPointer;
        juce::Point<int> pastEnd;
    };
    // The ends fit an angle of 120 + 300 * value degrees, taken from the x axis with y pointing
    // down. Value 0 gives 32 + 16.8 * cos 120 = 23.6 and 32 + 16.8 * sin 120 = 46.5. The sampled
    // pixel centres lie roughly 15 px from the centre on the pointer and 18 to 20 px beyond it.
    const Row rows[] {
        { 0.0, { 24, 44 }, { 21, 48 } }, // ends at about (23.6, 46.5)
        { 0.5, { 31, 16 }, { 31, 13 } }, // straight up, ends at (32, 15.2)
        { 1.0, { 39, 44 }, { 42, 48 } }, // ends at about (40.4, 46.5)
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("value " + std::to_string (row.value));
        RotaryKnob knob;
        knob.setSize (64, 64);
        knob.slider.setRange (0.0, 1.0);
        knob.slider.setValue (row.value);
        const auto image = paintToImage (knob);

        EXPECT_TRUE (rgbNear (image.getPixelAt (row.onPointer.x, row.onPointer.y), kAccent));
        // In a negative check the wider tolerance is the stricter one: the pixel has to be clearly
        // different from the accent, not just slightly off.
        EXPECT_FALSE (rgbNear (image.getPixelAt (row.pastEnd.x, row.pastEnd.y), kAccent, 40));
    }
}

TEST_F (WidgetTest, KnobSliderTurnsThreeHundredDegreesAndDrawsNothing)
{
    RotaryKnob knob;
    const auto rotary = knob.slider.getRotaryParameters();
    // These are 2/3 pi and 7/3 pi, 120 and 420 degrees; their difference is the 300 degree turn.
    // The end lies above a full circle so that the angle grows steadily from start to end.
    EXPECT_NEAR (rotary.startAngleRadians, 2.0943952f, 1.0e-6f);
    EXPECT_NEAR (rotary.endAngleRadians, 7.3303828f, 1.0e-6f);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);

    // Hidden from the knob, the slider alone leaves the image empty.
    knob.setSize (64, 64);
    // At the maximum, the value arc of a stock rotary slider would be at its longest, so any
    // leftover framework drawing would show.
    knob.slider.setValue (knob.slider.getMaximum());
    const auto image = paintToImage (knob.slider);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

//==============================================================================
TEST_F (WidgetTest, ToggleShowsItsStateAndOutlinesOnlyWhenOn)
{
    StyledToggle toggle;
    toggle.setSize (80, 24);
    EXPECT_EQ (toggle.button.getBounds(), toggle.getLocalBounds());

    const auto off = paintToImage (toggle);
    EXPECT_TRUE (rgbNear (off.getPixelAt (40, 12), juce::Colour (0xff3a4a58), 0));
    EXPECT_TRUE (rgbNear (off.getPixelAt (40, 0), juce::Colour (0xff3a4a58), 0)) << "no outline when off";

    toggle.button.setToggleState (true, juce::dontSendNotification);
    const auto on = paintToImage (toggle);
    EXPECT_TRUE (rgbNear (on.getPixelAt (40, 12), kAccent, 0));
    // Half of the outline colour over the accent: red goes from 94 to about 84 and green from 168
    // to about 152, enough to tell the edge from the plain fill.
    const auto outlined = kAccent.overlaidWith (juce::Colour (0xff4a8898).withAlpha (0.5f));
    EXPECT_TRUE (rgbNear (on.getPixelAt (40, 0), outlined)) << "outline along the top edge";
}

TEST_F (WidgetTest, ToggleDrawsItsCaptionInWhiteOnlyWhenItHasOne)
{
    // The pill is dark; only the caption brings light pixels.
    const auto lightPixels = [] (const juce::Image& image)
    {
        // The 0.6 threshold works for a toggle that is off, whose fill has a brightness of about
        // 0.35. The accent fill of the on state is at about 0.72 and would be counted as caption.
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                    ++count;
        return count;
    };

    StyledToggle toggle;
    toggle.setSize (60, 32);
    EXPECT_EQ (lightPixels (paintToImage (toggle)), 0);

    toggle.caption = "Sync";
    const auto image = paintToImage (toggle);
    // A loose lower bound, since the exact count depends on the font and its anti-aliasing.
    EXPECT_GT (lightPixels (image), 20);
    // Glyph edges are blended with the pill, so no fixed position is sure to be pure white. The
    // brightest pixel of the middle row stands for the text colour.
    auto brightest = juce::Colours::black;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, 16).getBrightness() > brightest.getBrightness())
            brightest = image.getPixelAt (x, 16);
    EXPECT_TRUE (rgbNear (brightest, juce::Colours::white, 16)) << "white, not tinted";
}

TEST_F (WidgetTest, DropdownFillsItsBoundsInTheEditorColours)
{
    StyledDropdown dropdown;
    dropdown.setSize (176, 24);
    EXPECT_EQ (dropdown.comboBox.getBounds(), dropdown.getLocalBounds());
    EXPECT_TRUE (dropdown.comboBox.getName().isEmpty());

    const std::vector<std::pair<int, juce::uint32>> colours {
        { juce::ComboBox::backgroundColourId, 0xff2a3a48 },
        { juce::ComboBox::textColourId, 0xffffffff },
        { juce::ComboBox::outlineColourId, 0xff3a4a58 },
        { juce::ComboBox::arrowColourId, 0xff5ea8b8 },
    };
    // No Style is installed here, and Style leaves the combo box background at the framework
    // default, so the dropdown has to bring these colours itself.
    for (const auto& [id, argb] : colours)
        EXPECT_EQ (dropdown.comboBox.findColour (id), juce::Colour (argb)) << std::hex << id;
}

TEST_F (WidgetTest, ValueDisplayDrawsWhiteTextOnItsPanel)
{
    ValueDisplay display;
    display.setSize (64, 22);
    display.text = "0.80";
    const auto image = paintToImage (display);

    EXPECT_TRUE (rgbNear (image.getPixelAt (3, 11), juce::Colour (0xff2a3a48), 0));
    // Row 11 runs through the middle of the 22 px panel and so crosses the digits; the maximum
    // finds a fully covered stroke wherever the text falls.
    auto brightest = 0.0f;
    for (int x = 0; x < image.getWidth(); ++x)
        brightest = std::max (brightest, image.getPixelAt (x, 11).getBrightness());
    EXPECT_GT (brightest, 0.95f);
}

//==============================================================================
// A 200 x 92 scope has a 160 x 52 plot at (20, 20): seven inner vertical lines 20
// px apart and three horizontal ones 13 px apart. A 1 px line on a whole-pixel
// coordinate covers the two pixels either side of it.
TEST_F (WidgetTest, ScopeGridDividesThePlotWithoutMarkingItsEdges)
{
    // Never refreshed, so there is no trace to hide the grid or to be mistaken for it.
    WaveformDisplay scope (*processor);
    scope.setSize (200, 92);
    ASSERT_TRUE (scope.getSnapshot().empty());
    const auto image = paintToImage (scope);
    const juce::Colour background (0xff1a2830);

    // Column x has a line at 20 + 20k for k from 1 to 7, row y at 20 + 13k for k from 1 to 3. The
    // scans run along y = 25 and x = 30, which lie between lines of the other direction. Lines on
    // the plot's edges would add entries near 20, 180 or 72 and fail the comparison.
    std::vector<int> columns, rows;
    // The scan stops short of the widget's own anti-aliased border.
    for (int x = 1; x < image.getWidth() - 1; ++x)
        if (image.getPixelAt (x, 25) != background)
            columns.push_back (x);
    for (int y = 1; y < image.getHeight() - 1; ++y)
        if (image.getPixelAt (30, y) != background)
            rows.push_back (y);

    EXPECT_EQ (columns, (std::vector<int> { 39, 40, 59, 60, 79, 80, 99, 100, 119, 120, 139, 140, 159, 160 }));
    EXPECT_EQ (rows, (std::vector<int> { 32, 33, 45, 46, 58, 59 }));
    // Each of the two pixels is half covered, hence the even blend: red 26 and 42 give 34.
    EXPECT_TRUE (rgbNear (image.getPixelAt (39, 25), background.interpolatedWith (juce::Colour (0xff2a3840), 0.5f)));
}

TEST_F (WidgetTest, ScopeDrawsSilenceAsAFlatLineThroughThePlotCentre)
{
    const auto image = paintScope (0.0f);

    // Centre line at y = 46, 2.5 px thick; x = 50 lies between grid lines.
    for (const auto y : { 45, 46 })
        EXPECT_TRUE (rgbNear (image.getPixelAt (50, y), kAccent)) << y;
    // The stroke spans y = 44.75 to 47.25. Rows 45 and 46 are fully covered, 44 and 47 by a
    // quarter and so not sampled, while 43 and 48 are untouched.
    for (const auto y : { 43, 48 })
        EXPECT_FALSE (rgbNear (image.getPixelAt (50, y), kAccent, 40)) << y;

    // From the plot's left edge to its right edge, and no further.
    EXPECT_TRUE (rgbNear (image.getPixelAt (21, 45), kAccent));
    EXPECT_TRUE (rgbNear (image.getPixelAt (178, 45), kAccent));
    EXPECT_FALSE (rgbNear (image.getPixelAt (18, 45), kAccent, 40));
    EXPECT_FALSE (rgbNear (image.getPixelAt (181, 45), kAccent, 40));
}

TEST_F (WidgetTest, ScopeClampsTheTraceToFullScale)
{
    const auto high = paintScope (5.0f);
    EXPECT_TRUE (sameImage (high, paintScope (1.0f)));
    // Full scale is 45 % of the 52 px plot above the centre: y = 22.6.
    EXPECT_TRUE (rgbNear (high.getPixelAt (50, 22), kAccent));

    const auto low = paintScope (-5.0f);
    EXPECT_TRUE (sameImage (low, paintScope (-1.0f)));
    // The mirror of the upper limit: 46 + 23.4 = 69.4, so the stroke from 68.15 to 70.65 covers
    // row 69 completely.
    EXPECT_TRUE (rgbNear (low.getPixelAt (50, 69), kAccent));
}

TEST_F (WidgetTest, ScopeRefreshesIntoOneVector)
{
    WaveformDisplay scope (*processor);
    scope.refreshTrace();
    ASSERT_EQ (scope.getSnapshot().size(), 2048u);
    // Taken after the first refresh, once the vector has its full size. An unchanged address later
    // shows that refreshing did not reallocate, and the value check shows that the new samples did
    // arrive.
    const auto* storage = scope.getSnapshot().data();

    fillScope (0.25f);
    scope.refreshTrace();
    EXPECT_EQ (scope.getSnapshot().data(), storage);
    EXPECT_FLOAT_EQ (scope.getSnapshot().back(), 0.25f);
}

// A trace that did not change is not drawn again: silence costs no repaints.
TEST_F (WidgetTest, ScopeRepaintsOnlyWhenTheTraceChanged)
{
    WaveformDisplay scope (*processor);
    // The ring is silent, yet this counts as a change because the snapshot goes from empty to 2048
    // zeros.
    EXPECT_TRUE (scope.refreshTrace()) << "the first trace";
    EXPECT_FALSE (scope.refreshTrace()) << "silence again";

    fillScope (0.25f);
    EXPECT_TRUE (scope.refreshTrace());
    EXPECT_FALSE (scope.refreshTrace());
    fillScope (0.25f);
    // The ring was written again, so the result has to depend on the sample values and not on
    // whether a capture took place.
    EXPECT_FALSE (scope.refreshTrace()) << "the same samples once more";

    fillScope (0.0f);
    // The return to silence has to report a change once, or the old trace would stay on screen.
    EXPECT_TRUE (scope.refreshTrace());
    EXPECT_FLOAT_EQ (scope.getSnapshot().back(), 0.0f);
}

} // namespace velatone::test
