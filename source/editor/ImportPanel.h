#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TamblorEditor;

namespace widgets
{
// The import choice over the whole window: SAMPLE or SYNTHESIS, with the crossover frequency.
class ImportPanel : public juce::Component
{
public:
    explicit ImportPanel (TamblorEditor& owner);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Sets the texts and shows the panel.
    void configure (const juce::String& newTitle, const juce::String& newFileName, bool reanalyse);

    // The choice a button stands for: SAMPLE is the import without crossover while that toggle is on.
    int choiceFor (int buttonChoice) const noexcept;

    juce::TextButton sampleButton {"SAMPLE"};
    juce::TextButton synthesisButton {"SYNTHESIS"};
    juce::TextButton cancelButton {"CANCEL"};
    juce::Slider crossoverSlider;
    juce::Label crossoverLabel;
    juce::Label crossoverValueLabel;
    // The third way, SAMPLE without crossover: built but kept hidden, so the panel offers two ways.
    juce::ToggleButton noCrossoverToggle {"NO CROSSOVER (SAMPLER)"};
    juce::String title {"IMPORT"};
    juce::String fileName;
    TamblorEditor* editor;

private:
    juce::Point<int> cardOrigin() const noexcept;
    void noCrossoverChanged();
};
} // namespace widgets
