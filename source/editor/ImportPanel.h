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

    juce::TextButton sampleButton {"SAMPLE"};
    juce::TextButton synthesisButton {"SYNTHESIS"};
    juce::TextButton cancelButton {"CANCEL"};
    juce::Slider crossoverSlider;
    juce::Label crossoverLabel;
    juce::Label crossoverValueLabel;
    juce::String title {"IMPORT"};
    juce::String fileName;
    TamblorEditor* editor;

private:
    juce::Point<int> cardOrigin() const noexcept;
};
} // namespace widgets
