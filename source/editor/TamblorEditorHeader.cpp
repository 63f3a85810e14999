#include "editor/TamblorEditor.h"

#include "editor/EditorSettings.h"
#include "processor/TamblorProcessor.h"

void TamblorEditor::setHelpEnabled (bool on, bool byUser)
{
    helpToggle.setToggleState (on, juce::dontSendNotification);
    if (! on)
        helpTips.reset();
    else if (helpTips == nullptr)
        helpTips = std::make_unique<HelpTips> (this);

    if (! byUser)
        return;
    showStatus (on ? "HELP ON" : "HELP OFF (THE ? TOP RIGHT SWITCHES IT BACK ON)");
    if (! on)
        dismissHelpHint();
    EditorSettings::writeBool ("helpOff", ! on);
}

void TamblorEditor::dismissHelpHint()
{
    if (! helpHint.isVisible() && helpHint.getParentComponent() == nullptr)
        return;
    helpHint.setVisible (false);
    removeChildComponent (&helpHint);
    EditorSettings::writeBool ("helpHintSeen", true);
}

// Sees every press in the window (the window listens to all its children), after the pressed
// control's own handling.
void TamblorEditor::mouseDown (const juce::MouseEvent& e)
{
    keytrackPressed = e.originalComponent == &keytrackToggle;
}

// After the control's own release, which is where a button's click runs.
void TamblorEditor::mouseUp (const juce::MouseEvent&)
{
    keytrackPressed = false;
}
