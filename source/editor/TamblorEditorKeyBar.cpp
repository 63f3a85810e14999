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
