#include "look/LookTestHelpers.h"

#include "look/BorvaneLookAndFeel.h"
#include "look/Theme.h"

#include <gtest/gtest.h>

// The look against the values it is made of, written out here: a wrong palette entry or colour
// id fails on its own line, whatever the code's own helpers say.
TEST (LookLiterals, PaletteColourIdsFontsAndCallOutMeasures)
{
    const struct
    {
        const char* name;
        juce::Colour actual;
        juce::uint32 expected;
    } palette[] {
        {"panel", Theme::panel(), 0xff2e3136},
        {"well", Theme::well(), 0xff1b1d20},
        {"text", Theme::text(), 0xffe8eaed},
        {"textDim", Theme::textDim(), 0xff9aa0a6},
        {"accent", Theme::accent(), 0xff4cc4a6},
        {"onAccent", Theme::onAccent(), 0xff10231c},
    };
    for (const auto& c : palette)
        EXPECT_EQ (c.actual.getARGB(), c.expected) << c.name;

    BorvaneLookAndFeel look;
    const struct
    {
        const char* name;
        int id;
        juce::uint32 expected;
    } ids[] {
        {"window background", juce::ResizableWindow::backgroundColourId, 0xff26282c},
        {"label text", juce::Label::textColourId, 0xffe8eaed},
        {"rotary fill", juce::Slider::rotarySliderFillColourId, 0xff4cc4a6},
        {"rotary outline", juce::Slider::rotarySliderOutlineColourId, 0xff1b1d20},
        {"slider thumb", juce::Slider::thumbColourId, 0xffe8eaed},
        {"slider track", juce::Slider::trackColourId, 0xff4cc4a6},
        {"slider background", juce::Slider::backgroundColourId, 0xff1b1d20},
        {"slider text box text", juce::Slider::textBoxTextColourId, 0xffe8eaed},
        {"slider text box outline", juce::Slider::textBoxOutlineColourId, 0x00000000},
        {"slider text box background", juce::Slider::textBoxBackgroundColourId, 0x00000000},
        {"button", juce::TextButton::buttonColourId, 0xff2e3136},
        {"button on", juce::TextButton::buttonOnColourId, 0xff4cc4a6},
        {"button text off", juce::TextButton::textColourOffId, 0xffe8eaed},
        {"button text on", juce::TextButton::textColourOnId, 0xff10231c},
        {"combo background", juce::ComboBox::backgroundColourId, 0xff1b1d20},
        {"combo text", juce::ComboBox::textColourId, 0xffe8eaed},
        {"combo outline", juce::ComboBox::outlineColourId, 0xff3a3e44},
        {"combo arrow", juce::ComboBox::arrowColourId, 0xff9aa0a6},
        {"menu background", juce::PopupMenu::backgroundColourId, 0xff2e3136},
        {"menu text", juce::PopupMenu::textColourId, 0xffe8eaed},
        {"menu highlight", juce::PopupMenu::highlightedBackgroundColourId, 0xff4cc4a6},
        {"menu highlighted text", juce::PopupMenu::highlightedTextColourId, 0xff10231c},
        {"toggle text", juce::ToggleButton::textColourId, 0xffe8eaed},
        {"toggle tick", juce::ToggleButton::tickColourId, 0xff4cc4a6},
        {"tooltip background", juce::TooltipWindow::backgroundColourId, 0xff2e3136},
        {"tooltip text", juce::TooltipWindow::textColourId, 0xffe8eaed},
    };
    for (const auto& c : ids)
    {
        EXPECT_TRUE (look.isColourSpecified (c.id)) << c.name;
        // Fully transparent colours compare by alpha alone.
        const auto got = look.findColour (c.id);
        if (c.expected == 0)
            EXPECT_EQ (got.getAlpha(), 0) << c.name;
        else
            EXPECT_EQ (got.getARGB(), c.expected) << c.name;
    }

    juce::TextButton button ("B");
    juce::ComboBox box;
    juce::Label label;
    const struct
    {
        const char* name;
        juce::Font font;
        float height;
    } fonts[] {
        {"button", look.getTextButtonFont (button, 24), 12.5f},
        {"combo box", look.getComboBoxFont (box), 12.5f},
        {"label", look.getLabelFont (label), 12.0f},
        {"popup menu", look.getPopupMenuFont(), 13.0f},
        {"body", Theme::bodyFont(), 12.0f},
        {"caps", Theme::capsFont(), 10.5f},
        {"title", Theme::titleFont(), 15.0f},
    };
    for (const auto& f : fonts)
    {
        EXPECT_FLOAT_EQ (f.font.getHeight(), f.height) << f.name;
        EXPECT_EQ (f.font.getTypefaceName(), "Segoe UI") << f.name;
    }
    EXPECT_TRUE (Theme::capsFont().isBold());
    EXPECT_NEAR (Theme::capsFont().getExtraKerningFactor(), 0.12f, 1e-6f);
    EXPECT_NEAR (Theme::titleFont().getExtraKerningFactor(), 0.4f, 1e-6f);
    EXPECT_EQ (Theme::titleFont().getTypefaceStyle(), "Light");
    EXPECT_FALSE (look.getTextButtonFont (button, 24).isBold());

    // Inside a parent component: on its own the box would open a desktop window.
    juce::Component parent;
    parent.setSize (300, 300);
    juce::Label content;
    content.setSize (50, 20);
    juce::CallOutBox callOut (content, {100, 100, 10, 10}, &parent);
    EXPECT_EQ (look.getCallOutBoxBorderSize (callOut), 12);
    EXPECT_FLOAT_EQ (look.getCallOutBoxCornerSize (callOut), 6.0f);
}
