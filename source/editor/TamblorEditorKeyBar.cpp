#include "editor/TamblorEditor.h"

#include "processor/TamblorProcessor.h"

// Called by the refresh timer: the key bar follows the KEYTRACK switch, whatever moved it.
void TamblorEditor::updateKeyBar()
{
    const bool on = keytrackToggle.getToggleState();
    if (on == keyBarShown)
        return;
    keyBarShown = on;
    if (on)
        keyBar.setVisible (true);
    slide.slideTo (on ? keyBarFullHeight : 0);
}

// Only when the user switches keytracking off by hand: the key bar's settings go back to their
// defaults. Automation, a preset, a project or an undo that turns KEYTRACK off keeps the values
// it brought.
void TamblorEditor::resetKeyBarSettings()
{
    const std::pair<const char*, float> defaults[] {{"bendUp", 2.0f}, {"bendDown", 2.0f}, {"legato", 0.0f}, {"porta", 0.0f}, {"glide", 50.0f}};
    for (auto [id, value] : defaults)
        processor.setParameterValue (id, value);
}
