#include "editor/TamblorEditor.h"
#include "editor/DeveloperHooks.h"

#include "editor/CategorisedItems.h"
#include "editor/PresetMenuOrder.h"
#include "editor/RootNoteText.h"
#include "processor/TamblorProcessor.h"
#include "state/ClickLibrary.h"

#include <cmath>

namespace
{
// Keeps a box on the item of id, or on a bare text when the name is in none of its lists.
// Never notifies: the box's own change callback loads things.
void followBox (juce::ComboBox& box, int id, const juce::String& name)
{
    if (id > 0)
    {
        if (box.getSelectedId() != id)
            box.setSelectedId (id, juce::dontSendNotification);
        return;
    }
    const auto shown = displayNameOf (name);
    if (box.getText() != shown)
    {
        box.setSelectedId (0, juce::dontSendNotification);
        box.setText (shown, juce::dontSendNotification);
    }
}
} // namespace

// Message thread, every 50 ms: pulls everything the processor may have changed behind the
// window's back. A tick with nothing changed renders nothing and touches no file.
void TamblorEditor::timerCallback()
{
    updateModeButton (false);

    noiseToggle.setVisible ((int) processor.getParameterValue ("fxType") == 5);

    updateKeyBar();

    // A keytracked PLAY key lasts while the button is held down. A press by the keyboard (Return)
    // or a drag off the button brings no release of its own: the key goes with the button.
    if (heldPlayKey >= 0 && ! playButton.isDown())
        releasePlayKey();

    // The flash compares against the same 32-bit millisecond counter that stamps the note-on.
    float flash = 0.0f;
    if (const auto t = processor.lastNoteOnTime.load(); t != 0)
    {
        const auto d = (float) (juce::uint32) (juce::Time::getMillisecondCounter() - t);
        flash = d < 600.0f ? std::exp (-d / 220.0f) : 0.0f;
    }
    envelopeEditor.setNoteFlash (flash);

    if (statusText.isNotEmpty() && juce::Time::currentTimeMillis() >= statusExpiryMs)
    {
        statusText.clear();
        repaint (footerArea);
    }

    if (processor.changeCounter.load() != lastChangeCount)
        refreshAfterChange();

    followClickName();

    if (++relistTicks % 40 == 0)
        relistIfChanged();

    refreshRootLabel();

    undoButton.setEnabled (processor.canUndo());
    redoButton.setEnabled (processor.canRedo());
    undoButton.repaint();
    redoButton.repaint();

    followPresetName();
    dropUnchosenFxSnapshot();

    ++hookTicks;
    runDeveloperHooks();
}

void TamblorEditor::refreshAfterChange()
{
    refreshWaveform();

    for (auto* knob : knobs)
        knob->updateValueLabel();

    const auto set = processor.getEnvelopeSet();
    for (auto [knob, index] : curveKnobs)
        knob->setActive (set->curveActive[(size_t) index]);

    const bool lowCut = set->curveActive[13], highCut = set->curveActive[14];
    if (rangeFader.curveOn[0] != lowCut || rangeFader.curveOn[1] != highCut)
    {
        rangeFader.curveOn[0] = lowCut;
        rangeFader.curveOn[1] = highCut;
        rangeFader.repaint();
    }
}

void TamblorEditor::followClickName()
{
    if (clickBox.isPopupActive())
        return;

    const auto name = processor.getClickName();
    int id = 0;
    if (name == "Built-in click")
        id = 1;
    else if (const auto factory = getFactoryClickNames().indexOf (name); factory >= 0)
        id = 100 + factory;
    else if (const auto user = userClickNames.indexOf (name); user >= 0)
        id = 1000 + user;
    followBox (clickBox, id, name);
}

void TamblorEditor::followPresetName()
{
    if (presetBox.isPopupActive())
        return;
    followBox (presetBox, presetItemId (processor.getPresetName()), processor.getPresetName());
}

// Every 2 s. Rebuilding a box while its menu is open would hand the open menu's item id to the
// new list, so a different preset or click would load: those wait for the next round.
void TamblorEditor::relistIfChanged()
{
    if (presetBox.isPopupActive() || clickBox.isPopupActive())
        return;

    if (presetMenuOrder (processor.getPresetNames()) != presetNames)
        rebuildPresetMenu();
    if (processor.getUserClickNames() != userClickNames)
        rebuildClickMenu();
}

// Not while the user types a root into the field.
void TamblorEditor::refreshRootLabel()
{
    if (rootValueLabel.isBeingEdited())
        return;

    const auto text = rootNoteText (processor.getEnvelopeSet()->getRootNote (processor.getParameterSnapshot()));
    if (rootValueLabel.getText() != text)
        rootValueLabel.setText (text, juce::dontSendNotification);
}

// The developer hooks driven by environment variables start here: once on the second tick,
// the screenshot on the twentieth.
void TamblorEditor::runDeveloperHooks()
{
    if ((hookTicks == 2 || hookTicks == 20) && DeveloperHooks::enabledFor (*this))
        DeveloperHooks (*this).timerTick (hookTicks);
}

void TamblorEditor::showStatus (const juce::String& text)
{
    statusText = text;
    statusExpiryMs = juce::Time::currentTimeMillis() + 4000;
    repaint (footerArea);
}
