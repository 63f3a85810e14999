/*
 * Paints small editor widgets on their own, without an editor or a processor, and checks single
 * pixels, colour counts and child bounds. The two helpers turn a component into an image and an
 * image into a tally of its colours, which the arrow tests search for grey, accent or shape.
 * Widget state such as enabled, hovered or toggled is set by hand before each snapshot, because
 * painting reads it at that moment. The notice's layout is checked from its children's bounds, and
 * its texts and font from the children themselves.
 */
#include "EditorTestHelpers.h"

#include "editor/ArrowButton.h"
#include "editor/DrawNotice.h"
#include "editor/HelpHint.h"
#include "editor/HelpToggle.h"
#include "look/Theme.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
juce::Image snap (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// Every drawn (non-transparent) pixel's colour, counted.
std::map<juce::uint32, int> coloursOf (const juce::Image& image)
{
    // The key is the whole ARGB value, so one colour at different alphas gives separate entries,
    // as along antialiased edges.
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                ++counts[image.getPixelAt (x, y).getARGB()];
    return counts;
}

struct SmallWidgetsTest : ::testing::Test
{
    // Keeps the shared look alive for the length of each test; all holders of such a pointer share
    // one instance.
    juce::SharedResourcePointer<SharedDefaultLook> look;
};
} // namespace

TEST_F (SmallWidgetsTest, DisabledArrowIsGreyWhateverTheMouseDoes)
{
    for (bool redo : {false, true})
    {
        ArrowButton arrow (redo);
        arrow.setBounds (0, 0, 28, 24);
        arrow.setEnabled (false);
        // The hover state is forced on the disabled button, so the paint code itself has to ignore
        // it.
        arrow.setState (juce::Button::buttonOver);

        const auto colours = coloursOf (snap (arrow));
        ASSERT_FALSE (colours.empty());
        int strong = 0;
        for (auto [argb, n] : colours)
        {
            // Two half-alpha layers give 1 - 0.5 x 0.5 = 0.75, about 0xbf, which is under the
            // limit. An arrow drawn at full alpha would exceed it.
            const juce::Colour c (argb);
            // Half-alpha grey; where the head overlaps the arc the two layers add up.
            EXPECT_LT (c.getAlpha(), 0xd0) << c.toDisplayString (true);
            // Image pixels are stored with the colour multiplied by alpha, so the colour read back
            // from a faint edge pixel is coarse. Only stronger pixels are compared with the grey.
            if (c.getAlpha() >= 0x60)
            {
                ++strong;
                EXPECT_LT (std::abs (c.getRed() - 0x9a), 8) << c.toDisplayString (true);
                EXPECT_LT (std::abs (c.getBlue() - 0xa6), 8) << c.toDisplayString (true);
            }
        }
        // Without this the colour checks could pass by never having run.
        EXPECT_GT (strong, 0);

        arrow.setEnabled (true);
        // Enabling makes the button work out its state anew from the real mouse, so hover has to
        // be set again afterwards.
        arrow.setState (juce::Button::buttonOver);
        const auto hovered = snap (arrow);
        // The grey has enough green to pass the first test, 0xa0 being 160, but its red of 154
        // fails the second. Only the accent meets both.
        int teal = 0;
        for (auto [argb, n] : coloursOf (hovered))
            teal += (juce::Colour (argb).getGreen() > 150 && juce::Colour (argb).getRed() < 120) ? n : 0;
        EXPECT_GT (teal, 10) << "hover draws the arrow in the accent";
    }
}

TEST_F (SmallWidgetsTest, UndoAndRedoArrowsPointOppositeWays)
{
    // The head of the redo arrow sits right of centre, the undo head left of it.
    auto headSide = [] (bool redo)
    {
        ArrowButton arrow (redo);
        arrow.setBounds (0, 0, 40, 40);
        const auto image = snap (arrow);
        float sum = 0.0f;
        int n = 0;
        for (int y = 0; y < 20; ++y) // the heads are in the upper half
            for (int x = 0; x < 40; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 200)
                {
                    sum += (float) x;
                    ++n;
                }
        // With nothing drawn the result is exactly the centre, 20, which fails both strict
        // comparisons below.
        return n > 0 ? sum / (float) n : 20.0f;
    };
    EXPECT_GT (headSide (true), 20.0f);
    EXPECT_LT (headSide (false), 20.0f);
}

TEST_F (SmallWidgetsTest, HelpToggleCircleFillsItsInsetBox)
{
    widgets::HelpToggle toggle;
    toggle.setBounds (0, 0, 20, 20);
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto image = snap (toggle);

    // The 1.3-px outline is centred on the inset box (1, 1, 18, 18), in the accent while on.
    const auto top = image.getPixelAt (10, 1);
    // The ring's radius is 9 about (10, 10), so at the top its line covers y 0.35 to 1.65. That
    // fills 0.65 of pixel row 1, an alpha of about 166, which is why the limit is 150 and not 255.
    EXPECT_GT (top.getAlpha(), 150);
    EXPECT_LT (std::abs (top.getGreen() - Theme::accent().getGreen()), 4);
    EXPECT_LT (std::abs (top.getRed() - Theme::accent().getRed()), 4);
    EXPECT_GT (image.getPixelAt (1, 10).getAlpha(), 150);
    EXPECT_LT (image.getPixelAt (10, 3).getAlpha(), 40) << "a ring, not a disc";
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0) << "corner outside the circle";
    EXPECT_EQ (toggle.getName(), "HELP");
}

TEST_F (SmallWidgetsTest, NarrowHintStillPaintsItsBubble)
{
    widgets::HelpHint hint;
    hint.setBounds (0, 0, 20, 84);
    // The pointer's position is set directly, at the middle of a hint far narrower than usual text
    // needs.
    hint.pointerX = 10.0f;
    const auto image = snap (hint);
    EXPECT_EQ (image.getPixelAt (10, 40), Theme::accent());
    EXPECT_EQ (image.getPixelAt (10, 4), Theme::accent()) << "pointer";

    int calls = 0;
    hint.onDismiss = [&calls]
    { ++calls; };
    hint.mouseDown (editor_test::mouseEvent (hint, {5.0f, 50.0f}, {5.0f, 50.0f}));
    EXPECT_EQ (calls, 1);
}

TEST_F (SmallWidgetsTest, NoticeLaysOutItsButtonRow)
{
    widgets::DrawNotice notice;
    notice.setBounds (0, 0, 380, 118);
    // The margins are 16 px at the sides and 12 px at top and bottom: 380 - 32 = 348 for the
    // message, and a button row ending at 106. The toggle takes what is left, up to 8 px before
    // the button.
    EXPECT_EQ (notice.message.getBounds(), juce::Rectangle<int> (16, 12, 348, 44));
    EXPECT_EQ (notice.primaryButton.getBounds(), juce::Rectangle<int> (300, 80, 64, 26));
    EXPECT_EQ (notice.toggle.getBounds(), juce::Rectangle<int> (16, 80, 276, 26));
    EXPECT_FALSE (notice.secondButton.isVisible());

    // With the second button: OK at the right, CANCEL 6 px left of it, the toggle in the rest.
    widgets::DrawNotice confirm;
    // Made visible before the bounds are set, so that the layout run by the resize makes room for
    // it.
    confirm.secondButton.setVisible (true);
    confirm.setBounds (0, 0, 400, 118);
    EXPECT_EQ (confirm.primaryButton.getBounds(), juce::Rectangle<int> (320, 80, 64, 26));
    EXPECT_EQ (confirm.secondButton.getBounds(), juce::Rectangle<int> (242, 80, 72, 26));
    EXPECT_EQ (confirm.toggle.getBounds(), juce::Rectangle<int> (16, 80, 218, 26));

    // Too small for anything: sizes stay at zero or above.
    confirm.setBounds (0, 0, 20, 20);
    // The side margins alone take 32 of the 20 px, so plain subtraction would give negative
    // widths.
    EXPECT_GE (confirm.toggle.getWidth(), 0);
    EXPECT_GE (confirm.secondButton.getWidth(), 0);
}

// The notice's own texts, its message font and its card, written out.
TEST_F (SmallWidgetsTest, NoticeKeepsItsTextsFontAndCard)
{
    widgets::DrawNotice notice;
    notice.setBounds (0, 0, 380, 118);
    EXPECT_EQ (notice.message.getText(), "You're still in DRAW.\nClick DRAW again when you're done drawing.");
    EXPECT_EQ (notice.toggle.getButtonText(), "Don't show this again");
    EXPECT_EQ (notice.primaryButton.getButtonText(), "OK");
    EXPECT_EQ (notice.secondButton.getButtonText(), "CANCEL");
    const auto font = notice.message.getFont();
    EXPECT_EQ (font.getTypefaceName(), "Segoe UI");
    EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
    EXPECT_FALSE (font.isBold());
    EXPECT_EQ (notice.message.findColour (juce::Label::textColourId).getARGB(), 0xffe8eaedu);
    EXPECT_EQ (notice.message.getJustificationType(), juce::Justification::centred);

    // Panel grey inside, an outline of the accent at 0xcc over it on the top edge (blended by hand).
    const auto image = notice.createComponentSnapshot (notice.getLocalBounds(), false, 1.0f);
    // x 8 is left of the message and y 60 is between the message and the button row, so only the
    // card is painted there.
    EXPECT_EQ (image.getPixelAt (8, 60).getARGB(), 0xff2e3136u);
    const auto edge = image.getPixelAt (190, 0);
    // 0xcc is 80 % alpha, so red is 0.8 x 76 + 0.2 x 46 = 70, which is 0x46.
    EXPECT_NEAR (edge.getRed(), 0x46, 2);
    EXPECT_NEAR (edge.getGreen(), 0xa7, 2);
    EXPECT_NEAR (edge.getBlue(), 0x90, 2);
}

// Off, the "?" ring is the dim grey at 153 of 255 (230 under the mouse); on, the accent at full.
TEST_F (SmallWidgetsTest, HelpToggleDimsWhenOffAndBrightensUnderTheMouse)
{
    widgets::HelpToggle toggle;
    toggle.setBounds (0, 0, 20, 20);
    toggle.setToggleState (true, juce::dontSendNotification);
    // This pixel is only partly covered by the ring, so its alpha serves as the full-strength
    // reference for the two dimmer states.
    const auto on = snap (toggle).getPixelAt (10, 1);

    toggle.setToggleState (false, juce::dontSendNotification);
    const auto off = snap (toggle).getPixelAt (10, 1);
    toggle.setState (juce::Button::buttonOver);
    const auto hovered = snap (toggle).getPixelAt (10, 1);

    EXPECT_NEAR (on.getRed(), 0x4c, 3);
    EXPECT_NEAR (on.getGreen(), 0xc4, 3);
    for (const auto& [pixel, alpha] : {std::pair {off, 153.0f}, {hovered, 230.0f}})
    {
        EXPECT_NEAR (pixel.getRed(), 0x9a, 3);
        EXPECT_NEAR (pixel.getGreen(), 0xa0, 3);
        EXPECT_NEAR (pixel.getBlue(), 0xa6, 3);
        // Coverage scales all three states alike, so their ratios hold: a reference near 166 gives
        // about 100 when off and 150 under the mouse.
        EXPECT_NEAR ((float) pixel.getAlpha(), on.getAlpha() * alpha / 255.0f, 4.0f);
    }
}
