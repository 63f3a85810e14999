#include "editor/TamblorEditor.h"

#include "editor/EditorSettings.h"
#include "editor/RootEntry.h"
#include "processor/TamblorProcessor.h"

#include <cmath>

namespace
{
const char* const stageProperties[] {"hzAttack", "hzPunch", "hzBody"};
constexpr float stageDefaults[] {4000.0f, 262.0f, 65.0f};

// A component or one of its parents carries this name.
bool isWithinNamed (const juce::Component* c, const juce::String& name)
{
    for (; c != nullptr; c = c->getParentComponent())
        if (c->getName() == name)
            return true;
    return false;
}

bool isOrWithin (const juce::Component* c, const juce::Component& area)
{
    return c == &area || area.isParentOf (c);
}
} // namespace

// Constructor: the actions of the header buttons and of the controls that are not plain
// parameter bindings.
void TamblorEditor::wireHeaderActions()
{
    // PLAY sounds on the press; with keytracking the key is held until the release.
    playButton.setTriggeredOnMouseDown (true);
    playButton.onClick = [this]
    { playHomeKey(); };

    initButton.onClick = [this]
    {
        if (initConfirmOff)
        {
            performInit();
            return;
        }
        initNotice.toggle.setToggleState (false, juce::dontSendNotification);
        initNotice.setVisible (true);
        initNotice.toFront (false);
    };
    initNotice.primaryButton.onClick = [this]
    {
        if (initNotice.toggle.getToggleState())
        {
            initConfirmOff = true;
            EditorSettings::writeBool ("initConfirmOff", true);
        }
        performInit();
    };

    modeButton.onClick = [this]
    { switchImportMode(); };

    // The tuning takes its own undo step (none when the root already sits on a note).
    zeroCentsButton.onClick = [this]
    { processor.tuneToNearestNote(); };

    rootValueLabel.onTextChange = [this]
    {
        if (const auto note = parseRootEntry (rootValueLabel.getText()))
            processor.setRootNote (*note);
    };

    fxTypeBox.onChange = [this]
    { pushPressSnapshotIfChanged (&fxTypeBox); };

    regionHzEditor.onReturnKey = [this]
    { applyRegionHz(); };
    regionHzEditor.onEscapeKey = [this]
    { regionHzEditor.setVisible (false); };
    regionHzEditor.onFocusLost = [this]
    { regionHzEditor.setVisible (false); };

    // A right press on a stage fader types its boundary: it must not start a drag of its own.
    for (auto* fader : {&punchFader, &bodyFader, &tailFader})
        fader->slider.ignoresRightButton = true;
}

void TamblorEditor::playHomeKey()
{
    const int key = processor.getKeyHome();
    processor.sendNoteOn (key, 1.0f);
    if (! keytrackToggle.getToggleState())
        return;

    // A keytracked kick lasts as long as its key: released with the button, or at once when the
    // click came without a press (the keyboard).
    if (playButton.isDown())
        heldPlayKey = key;
    else
        processor.sendNoteOff (key);
}

void TamblorEditor::releasePlayKey()
{
    if (heldPlayKey < 0)
        return;
    processor.sendNoteOff (heldPlayKey);
    heldPlayKey = -1;
}

void TamblorEditor::performInit()
{
    envelopeEditor.resetDrawTool();
    initNotice.setVisible (false);
    setDrawMode (false);
    processor.initPatch();
    envelopeEditor.refreshFromProcessor();
    rebuildPresetMenu();
    updateModeButton (true);
    resized();
}

void TamblorEditor::switchImportMode()
{
    const bool synthesis = processor.importChoice.load() == 1;
    if (! synthesis && processor.hasSourceSample())
    {
        reanalyseSource();
        return;
    }

    if (envelopeEditor.isDrawMode())
        setDrawMode (false);
    const auto message = synthesis ? processor.convertToSample() : processor.convertToSynthesis();
    if (message.isNotEmpty())
        showStatus (message.toUpperCase());
    envelopeEditor.refreshFromProcessor();
    updateModeButton (true);
    resized();
}

void TamblorEditor::showDrawNotice (bool force)
{
    if (! force && (drawNoticeShown || drawNoticeOff))
        return;
    drawNoticeShown = true;
    drawNotice.toggle.setToggleState (false, juce::dontSendNotification);
    drawNotice.setVisible (true);
    drawNotice.toFront (false);
}

void TamblorEditor::showRegionHzEditor (int region)
{
    const RegionFader* faders[] {&punchFader, &bodyFader, &tailFader};
    if (region < 0 || region > 2)
        return;

    regionHzIndex = region;
    const auto slider = faders[region]->slider.getBounds();
    regionHzEditor.setBounds (slider.getX() + (slider.getWidth() - 72) / 2, slider.getY() + (slider.getHeight() - 20) / 2, 72, 20);

    const auto hz = (double) processor.getStateProperty (stageProperties[region], stageDefaults[region]);
    regionHzEditor.setText (juce::String (std::llround (std::isfinite (hz) ? hz : 0.0)) + " Hz", false);
    regionHzEditor.setVisible (true);
    regionHzEditor.toFront (false);
    regionHzEditor.grabKeyboardFocus();
    regionHzEditor.selectAll();
}

void TamblorEditor::applyRegionHz()
{
    const auto value = regionHzEditor.getText().retainCharacters ("0123456789.").getDoubleValue();
    if (value >= 20.0 && regionHzIndex >= 0 && regionHzIndex <= 2)
    {
        // The same boundary typed again is no edit: no undo step.
        const auto stored = (double) processor.getStateProperty (stageProperties[regionHzIndex], stageDefaults[regionHzIndex]);
        if (std::abs (juce::jmin (value, 10000.0) - stored) > 1.0e-3)
            processor.setStageThreshold (regionHzIndex, (float) value);
    }
    regionHzEditor.setVisible (false);
}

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

//==============================================================================
// The switches and the FX box change the sound on release or on a menu choice: the sound as it
// was at the press is kept and becomes one undo step once the control really changed.
void TamblorEditor::takePressSnapshot (juce::Component* c)
{
    pressSnapshot.reset();
    pressSnapshotFor = nullptr;

    juce::Component* control = nullptr;
    if (isOrWithin (c, fxTypeBox))
    {
        control = &fxTypeBox;
        pressValue = processor.getParameterValue ("fxType");
    }
    for (auto* toggle : {&noiseToggle, &oscToggle, &clickToggle, &keytrackToggle})
        if (c == toggle)
        {
            control = toggle;
            pressValue = toggle->getToggleState() ? 1.0f : 0.0f;
        }
    if (control == nullptr)
        return;

    pressSnapshot = std::make_unique<UndoSnapshot> (processor.makeUndoSnapshot (false, false));
    pressSnapshotFor = control;
    fxMenuClosedTicks = 0;
}

// The FX box's menu closed without a choice: the sound kept at its press must not become the
// undo step of a later change by the host, a preset or an undo. A choice reaches the box's
// change callback just after the menu closes, before the second tick after it.
void TamblorEditor::dropUnchosenFxSnapshot()
{
    if (pressSnapshotFor != &fxTypeBox || fxTypeBox.isPopupActive())
    {
        fxMenuClosedTicks = 0;
        return;
    }
    if (++fxMenuClosedTicks < 2)
        return;
    pressSnapshot.reset();
    pressSnapshotFor = nullptr;
}

void TamblorEditor::pushPressSnapshotIfChanged (juce::Component* control)
{
    if (pressSnapshot == nullptr || control != pressSnapshotFor)
        return;

    float now = 0.0f;
    if (control == &fxTypeBox)
        now = processor.getParameterValue ("fxType");
    else if (auto* toggle = dynamic_cast<juce::Button*> (control))
        now = toggle->getToggleState() ? 1.0f : 0.0f;

    if (now != pressValue)
        processor.pushUndoSnapshot (std::move (*pressSnapshot));
    pressSnapshot.reset();
    pressSnapshotFor = nullptr;
}

// Sees every press in the window (the window listens to all its children), after the pressed
// control's own handling.
void TamblorEditor::mouseDown (const juce::MouseEvent& e)
{
    auto* c = e.originalComponent;
    keytrackPressed = c == &keytrackToggle;
    if (! isOrWithin (c, envelopeEditor))
        envelopeEditor.notePressElsewhere();

    if (e.mods.isRightButtonDown())
    {
        const RegionFader* faders[] {&punchFader, &bodyFader, &tailFader};
        for (int i = 0; i < 3; ++i)
            if (c == &faders[i]->slider || c == &faders[i]->nameLabel)
            {
                showRegionHzEditor (i);
                return;
            }
    }

    takePressSnapshot (c);

    // The DRAW reminder, at the first press outside the curve editor that is not one of the
    // actions that fit while drawing.
    if (! envelopeEditor.isDrawMode() || drawNotice.isVisible() || c == nullptr)
        return;
    const juce::Component* exempt[] {&drawButton, &playButton, &savePresetButton, &saveClickButton, &undoButton, &redoButton};
    for (auto* x : exempt)
        if (c == x)
            return;
    if (isOrWithin (c, envelopeEditor) || isOrWithin (c, drawNotice) || isOrWithin (c, initNotice) || ! isOrWithin (c, *this) || isWithinNamed (c, "panel"))
        return;
    showDrawNotice (false);
}

// After the control's own release, which is where a button clicks and a switch flips.
void TamblorEditor::mouseUp (const juce::MouseEvent& e)
{
    keytrackPressed = false;
    if (pressSnapshotFor != &fxTypeBox)
        pushPressSnapshotIfChanged (pressSnapshotFor);
    if (e.originalComponent == &playButton)
        releasePlayKey();
}
