#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace widgets
{
// The small naming panel under a SAVE button (presets, clicks), shown in a call-out box. A name
// that already exists is saved only after a second press, which the panel asks for.
class SavePanel : public juce::Component
{
public:
    explicit SavePanel (const juce::String& captionText);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The name as it will be saved: trimmed, '\' read as '/'.
    juce::String typedName() const;
    // Shows the question and turns SAVE into REPLACE; pressing again with the same name confirms.
    void askToReplace();
    bool replaceConfirmed() const { return typedName() == askedName && askedName.isNotEmpty(); }

    juce::Label label;
    juce::TextEditor nameEditor;
    juce::TextButton saveButton {"SAVE"};
    std::function<void()> onSave; // SAVE and Return alike

private:
    void backToSave();

    const juce::String caption;
    juce::String askedName;
};
} // namespace widgets
