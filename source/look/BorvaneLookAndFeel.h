#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's one dark look for every framework control inside the window.
class BorvaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    BorvaneLookAndFeel();

    // The interface's family and the default sans-serif go to the embedded typefaces.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
        bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;

    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Font getLabelFont (juce::Label& label) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
        float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
        juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
        float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
        juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    void drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
        juce::Image& cachedImage) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox& box) override;
    float getCallOutBoxCornerSize (const juce::CallOutBox& box) override;

    // The button fill after the hover and press shading: 8 % brighter when highlighted, then
    // 15 % darker when also down; alpha unchanged.
    static juce::Colour shadeButtonColour (juce::Colour c, bool highlighted, bool down);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BorvaneLookAndFeel)
};
