/*
 * Builds the plug-in's window: it binds the controls to the processor's parameters, places them at
 * one fixed design size and paints what lies behind them. Pressing a control also chooses what the
 * shared curve editor shows, either one of five tabs or the curve of a single knob. The choice
 * between sample and synthesis lives in the processor; updateModeButton() carries it into the
 * CLICK column, and setDrawMode() depends on it. resized() stores the areas that paint() later
 * reads, so a change of layout reaches both.
 */
#include "editor/TamblorEditor.h"

#include "editor/EditorSettings.h"
#include "editor/PressHook.h"
#include "look/Theme.h"
#include "processor/TamblorProcessor.h"

#include <BinaryData.h>

namespace
{
const juce::Colour lineDark (0xff17181b);
const juce::Colour divider (0xff3a3e44);
const juce::String arrowRight (juce::CharPointer_UTF8 ("\xe2\x86\x92 "));

// Gives a fixed caption the dim small-caps look; ROOT and LENGTH share it.
void styleCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (Theme::capsFont());
    label.setColour (juce::Label::textColourId, Theme::textDim());
}
} // namespace

// The order of the body matters. configureControls() fills curveTabs, which selectCurveTab() walks
// further down, and the notices are added after the controls so that they lie in front. The timer
// starts at the very end, when the controls, the first view and the scale are in place.
TamblorEditor::TamblorEditor (TamblorProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processor (processorToEdit),
      exportButton (processorToEdit),
      keyBar (processorToEdit),
      slide (*this),
      envelopeEditor (processorToEdit),
      harmKnob (processorToEdit.parameters, "oscHarm", "HARM", *this),
      driveKnob (processorToEdit.parameters, "oscDrive", "DRIVE", *this),
      phaseKnob (processorToEdit.parameters, "oscPhase", "PHASE", *this),
      oscGainKnob (processorToEdit.parameters, "oscGain", "GAIN", *this),
      h2Knob (processorToEdit.parameters, "oscH2", "H2", *this),
      h3Knob (processorToEdit.parameters, "oscH3", "H3", *this),
      h4Knob (processorToEdit.parameters, "oscH4", "H4", *this),
      pitchKnob (processorToEdit.parameters, "pitchOffset", "PITCH", *this),
      clickGainKnob (processorToEdit.parameters, "clickGain", "GAIN", *this),
      clickPitchKnob (processorToEdit.parameters, "clickPitch", "PITCH", *this),
      clickStartKnob (processorToEdit.parameters, "clickStart", "START", *this),
      clickLengthKnob (processorToEdit.parameters, "clickLength", "LENGTH", *this),
      clickHpKnob (processorToEdit.parameters, "clickHP", "HP", *this),
      clickLpKnob (processorToEdit.parameters, "clickLP", "LP", *this),
      importPanel (*this),
      amountKnob (processorToEdit.parameters, "distAmt", "AMOUNT", *this),
      mixKnob (processorToEdit.parameters, "distMix", "MIX", *this),
      fxGainKnob (processorToEdit.parameters, "distGain", "GAIN", *this),
      fxHpKnob (processorToEdit.parameters, "distHP", "HP", *this),
      fxLpKnob (processorToEdit.parameters, "distLP", "LP", *this),
      veloKnob (processorToEdit.parameters, "velocity", "VELO", *this),
      outputKnob (processorToEdit.parameters, "outGain", "OUTPUT", *this),
      shapeKnob (processorToEdit.parameters, "eqShape", "SHAPE", *this),
      rangeFader (*this),
      punchFader (processorToEdit.parameters, "punchGain", "PUNCH", *this),
      bodyFader (processorToEdit.parameters, "bodyGain", "BODY", *this),
      tailFader (processorToEdit.parameters, "tailGain", "TAIL", *this)
{
    // The component keeps only a pointer to the look-and-feel, so the destructor has to take it
    // away again before the member goes.
    setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);
    // A promise to the framework that no pixel shows what is behind the window. paint() keeps it
    // by first filling everything with a solid colour.
    setOpaque (true);

    wordmark = juce::ImageCache::getFromMemory (BinaryData::orvallewordmark_png, BinaryData::orvallewordmark_pngSize);

    knobs = {&harmKnob, &driveKnob, &phaseKnob, &oscGainKnob, &h2Knob, &h3Knob,
        &h4Knob, &pitchKnob, &clickGainKnob, &clickPitchKnob, &clickStartKnob,
        &clickLengthKnob, &clickHpKnob, &clickLpKnob, &amountKnob, &mixKnob, &fxGainKnob,
        &fxHpKnob, &fxLpKnob, &veloKnob, &outputKnob, &shapeKnob};

    configureControls();

    // Press hooks: one undo snapshot first, then the curve view that belongs to the control.
    const std::pair<Knob*, int> tabKnobs[] = {
        {&harmKnob, 4},
        {&oscGainKnob, 1},
        {&veloKnob, 1},
        {&pitchKnob, 0},
        {&phaseKnob, 0},
        {&mixKnob, 3},
        {&clickGainKnob, 2},
        {&clickStartKnob, 2},
        {&clickLengthKnob, 2},
    };
    // The inner "tab = tab" makes a plain copy for the lambda, as a name from a structured binding
    // cannot be captured directly before C++20. Each hook so keeps its own number after the loop
    // has ended.
    for (auto [knob, tab] : tabKnobs)
        setPressHook (knob->slider, processor, [this, tab = tab]
            { selectCurveTab (tab); });

    // The number is the curve's index, handed to the curve editor by selectKnobCurve(). Each of
    // the 22 entries of knobs stands in exactly one of the two tables, 9 above and 13 here; a new
    // knob needs a row in one of them to get a press hook.
    curveKnobs = {{&driveKnob, 0}, {&h2Knob, 1}, {&h3Knob, 2}, {&h4Knob, 3}, {&clickPitchKnob, 4},
        {&clickHpKnob, 5}, {&clickLpKnob, 6}, {&amountKnob, 7}, {&fxGainKnob, 8}, {&fxHpKnob, 9},
        {&fxLpKnob, 10}, {&shapeKnob, 11}, {&outputKnob, 12}};
    for (auto [knob, index] : curveKnobs)
        setPressHook (knob->slider, processor, [this, index = index]
            { selectKnobCurve (index); });

    // The three stage gains have no curve of their own, so pressing one brings up tab 1, AMP.
    for (auto* fader : {&punchFader, &bodyFader, &tailFader})
        setPressHook (fader->slider, processor, [this]
            { selectCurveTab (1); });
    // These two take the hook without a view to switch to: a press leaves the curve on show as it
    // is.
    setPressHook (lengthSlider, processor);
    setPressHook (keyBar.glideSlider, processor);

    // The ids are noted as the listener is added, so the destructor can remove exactly these. The
    // processor outlives the editor, and a listener left behind would be called on a deleted
    // window.
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            listenedParameterIds.add (ranged->paramID);
            processor.parameters.addParameterListener (ranged->paramID, this);
        }

    float startScale = 1.0f;
    bool helpOff = false, helpHintSeen = false;
    readSettings (startScale, helpOff, helpHintSeen);

    // Added hidden, and after the curve editor, so that they cover it once shown; resized()
    // centres them over it.
    addChildComponent (drawNotice);
    addChildComponent (initNotice);
    initNotice.message.setText ("INIT starts a clean kick.\nEverything is reset, including the undo history. Continue?",
        juce::dontSendNotification);
    initNotice.toggle.setButtonText ("Don't ask again");
    initNotice.primaryButton.setButtonText ("RESET");
    initNotice.secondButton.setVisible (true);
    // Backing out only hides the question; nothing is reset on this path.
    initNotice.secondButton.onClick = [this]
    { initNotice.setVisible (false); };

    // With true the editor also hears the mouse events of its children at every depth, including
    // those added later. Such an event is relative to the child it happened on, not to the window.
    addMouseListener (this, true);

    // Written as 1; a "true" from an older build still counts.
    const auto noticeOff = processor.getStateProperty ("drawNoticeOff");
    // The text "true" converts to the number 0, so it needs the comparison of its own. A property
    // that was not set gives 0 and an empty text, and the notice stays on.
    drawNoticeOff = (int) noticeOff == 1 || noticeOff.toString().trim().equalsIgnoreCase ("true");
    // Set to 1, this variable shows the hint even when it was seen before or help was switched
    // off, and starts with help on.
    const bool forceHint = juce::SystemStats::getEnvironmentVariable ("BORVANE_HELPHINT", {}) == "1";
    const bool helpOn = forceHint || ! helpOff;
    // Without the variable, the hint comes up only while help is on and the hint has not been
    // seen. It becomes a child of the window in this branch alone, which is why layoutHeader()
    // asks for its parent.
    if (forceHint || ! (helpOff || helpHintSeen))
    {
        addAndMakeVisible (helpHint);
        helpHint.onDismiss = [this]
        { dismissHelpHint(); };
    }

    addAndMakeVisible (helpToggle);
    regionHzEditor.setFont (Theme::uiFont (12.0f));
    regionHzEditor.setColour (juce::TextEditor::backgroundColourId, Theme::well());
    regionHzEditor.setColour (juce::TextEditor::textColourId, Theme::text());
    regionHzEditor.setColour (juce::TextEditor::outlineColourId, Theme::accent());
    regionHzEditor.setColour (juce::TextEditor::focusedOutlineColourId, Theme::accent());
    regionHzEditor.setJustification (juce::Justification::centred);
    addChildComponent (regionHzEditor);
    helpToggle.setTooltip ("HELP: hold the mouse still on a control for a short explanation. Click to switch the help texts off or on.");
    helpToggle.onClick = [this]
    { setHelpEnabled (helpToggle.getToggleState(), true); };
    setHelpEnabled (helpOn, false);

    drawNotice.primaryButton.onClick = [this]
    {
        // The tick is read only when this button closes the notice. setDrawMode() hides the notice
        // too, but leaves the tick unread. The choice goes both into the member, for this window,
        // and into the processor's state, as the number the constructor looks for.
        if (drawNotice.toggle.getToggleState())
        {
            drawNoticeOff = true;
            processor.setStateProperty ("drawNoticeOff", 1);
        }
        drawNotice.setVisible (false);
    };
    envelopeEditor.onLogTimeChanged = [] (bool on)
    { EditorSettings::writeBool ("logTime", on); };

    wireHeaderActions();
    setTooltips();

    selectCurveTab (0);
    // The stored scale comes from outside the program's control, so it is held to 50-150 %, the
    // range that the size button's tooltip names.
    setGuiScale (juce::jlimit (0.5f, 1.5f, startScale), false);
    // One tick every 50 ms, 20 a second.
    startTimer (50);
}

TamblorEditor::~TamblorEditor()
{
    // The refresh must not run against half-destroyed members.
    stopTimer();
    releasePlayKey();
    dismissSavePanels();
    // A drag on LENGTH can still be open when the window closes. The attachment is made only if
    // the "length" parameter exists, so testing it also ensures that getParameter() finds one
    // here.
    if (lengthAttachment != nullptr)
        lengthSlider.endGestureCutShort (processor.parameters.getParameter ("length"));
    for (const auto& id : listenedParameterIds)
        processor.parameters.removeParameterListener (id, this);
    // The look-and-feel is a member and is destroyed before the component base class, which must
    // not be left with a pointer to it.
    setLookAndFeel (nullptr);
}

// Called once by the constructor. Within it, a box gets its items before its attachment, and the
// children are added before the loop that takes the keyboard focus from them.
void TamblorEditor::configureControls()
{
    playButton.setColour (juce::TextButton::buttonColourId, Theme::accent());
    playButton.setColour (juce::TextButton::textColourOffId, Theme::onAccent());
    // The processor steps back first and the curve editor reads it afterwards; the other way round
    // it would read the curves from before the undo. Redo works alike.
    undoButton.onClick = [this]
    {
        processor.undo();
        envelopeEditor.refreshFromProcessor();
    };
    redoButton.onClick = [this]
    {
        processor.redo();
        envelopeEditor.refreshFromProcessor();
    };
    // Seam: INIT, IMPORT, SAVE, the preset and click steps, 0 CT, the SAMPLE/SYNTH switch and the
    // scale menu act through their own work; here they are drawn, captioned and laid out.

    presetBox.setTextWhenNothingSelected ("Preset");
    presetBox.setTextWhenNoChoicesAvailable ("No presets");
    for (auto* b : {&prevPresetButton, &nextPresetButton, &prevClickButton, &nextClickButton})
    {
        b->setColour (juce::TextButton::buttonColourId, Theme::panel());
        b->setColour (juce::TextButton::textColourOffId, Theme::text());
    }

    // The number is the mode passed to the curve editor, and the order of the list is the order on
    // screen from left to right, since layoutTopArea() places the tabs by walking it.
    curveTabs = {{&pitchTab, 0}, {&ampTab, 1}, {&clickTab, 2}, {&distTab, 3}, {&harmTab, 4}};
    for (auto [tab, index] : curveTabs)
    {
        // A click does not light the tab by itself: selectCurveTab() sets the state of all five,
        // so no two are lit together and a second click does not put the tab out.
        tab->setClickingTogglesState (false);
        // The tab draws no background of its own in either state; the line under the lit one comes
        // from paint().
        tab->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        tab->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        tab->setColour (juce::TextButton::textColourOffId, Theme::textDim());
        tab->setColour (juce::TextButton::textColourOnId, Theme::text());
        tab->onClick = [this, index = index]
        { selectCurveTab (index); };
    }

    styleCaption (rootLabel, "ROOT");
    rootValueLabel.setFont (Theme::bodyFont());
    rootValueLabel.setColour (juce::Label::textColourId, Theme::text());
    rootValueLabel.setColour (juce::Label::backgroundWhenEditingColourId, Theme::well());
    rootValueLabel.setColour (juce::Label::textWhenEditingColourId, Theme::text());
    // No editing on a single click, editing on a double click, and typed text is kept, not
    // discarded, when the field loses the focus.
    rootValueLabel.setEditable (false, true, false);

    styleCaption (lengthLabel, "LENGTH");
    lengthValueLabel.setFont (Theme::bodyFont());
    lengthValueLabel.setJustificationType (juce::Justification::centredLeft);
    lengthSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    lengthSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    lengthSlider.onValueChange = [this]
    { lengthValueLabel.setText (juce::String ((int) lengthSlider.getValue()) + " ms", juce::dontSendNotification); };

    auto& state = processor.parameters;
    using Apvts = juce::AudioProcessorValueTreeState;
    // An id the processor does not have gives a null attachment, and the button is then simply not
    // bound. The parameters bound without this helper are tested the same way.
    auto bindButton = [&state] (juce::Button& b, const char* id)
    {
        return state.getParameter (id) != nullptr ? std::make_unique<Apvts::ButtonAttachment> (state, id, b) : nullptr;
    };
    if (state.getParameter ("length") != nullptr)
        lengthAttachment = std::make_unique<Apvts::SliderAttachment> (state, "length", lengthSlider);
    // Called once by hand so that the label has its text from the start. The slider reports
    // changes only: with no attachment, or with a first value equal to the one it already had,
    // nothing would have filled the label.
    lengthSlider.onValueChange();
    keytrackAttachment = bindButton (keytrackToggle, "keytrack");
    noiseAttachment = bindButton (noiseToggle, "fxNoise");
    oscAttachment = bindButton (oscToggle, "oscOn");
    clickAttachment = bindButton (clickToggle, "clickOn");

    clickBox.setTextWhenNothingSelected ("Built-in click");
    // The button does not toggle itself, because the request can be turned down: setDrawMode()
    // lights it only if drawing really starts.
    drawButton.setClickingTogglesState (false);
    drawButton.onClick = [this]
    { setDrawMode (! envelopeEditor.isDrawMode()); };

    // The items have to be in the box before the attachment is made, as it works out the choice
    // from their number: with six items a normalised 0.4 is 0.4 * 5 = 2, "Hard". Ids start at 1
    // because the framework uses 0 for no selection.
    fxTypeBox.addItemList ({"Dist off", "Soft", "Hard", "Tube", "Fold", "Analog"}, 1);
    if (state.getParameter ("fxType") != nullptr)
        fxTypeAttachment = std::make_unique<Apvts::ComboBoxAttachment> (state, "fxType", fxTypeBox);

    sizeButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    sizeButton.onClick = [this]
    { showScaleMenu(); };
    keytrackToggle.onClick = [this]
    {
        // The user's own click only (the attachment clicks too when the parameter moves). On,
        // the keys start from the home key that suits the pitch curve.
        if (! keytrackPressed)
            return;
        // The toggle has already changed when onClick runs, so true means that this click switched
        // KEYTRACK on.
        if (keytrackToggle.getToggleState())
            processor.setKeyHome (processor.getNaturalKey());
        else
            resetKeyBarSettings();
    };
    sizeButton.setColour (juce::TextButton::textColourOffId, Theme::textDim());

    // The SHAPE group is squeezed into the top band: smaller value and caption fonts.
    shapeKnob.valueLabel.setFont (Theme::uiFont (10.5f));
    shapeKnob.nameLabel.setFont (Theme::uiFont (9.5f, juce::Font::bold).withExtraKerningFactor (0.1f));

    for (auto* c : std::initializer_list<juce::Component*> {
             &playButton, &initButton, &importButton, &undoButton, &redoButton, &presetBox, &savePresetButton,
             &prevPresetButton, &nextPresetButton, &prevClickButton, &nextClickButton, &exportButton, &pitchTab,
             &ampTab, &clickTab, &distTab, &harmTab, &rootLabel, &rootValueLabel, &zeroCentsButton, &lengthLabel,
             &lengthValueLabel, &lengthSlider, &keytrackToggle, &envelopeEditor, &oscToggle, &clickToggle,
             &clickBox, &modeButton, &saveClickButton, &fxTypeBox, &noiseToggle, &rangeFader, &sizeButton})
        addAndMakeVisible (c);
    // These three start hidden. updateModeButton() shows DRAW in synthesis. The import panel comes
    // last in the list, so it lies over the controls added before it, and resized() gives it the
    // whole window.
    for (auto* c : std::initializer_list<juce::Component*> {&keyBar, &drawButton, &importPanel})
        addChildComponent (c);

    // The window's buttons and boxes act on a click only. One that kept the keyboard focus after
    // a click would act again on Return (an undo more, KEYTRACK off) and step a box's items on
    // the arrows, and it would keep the curve editor's keys from the curve.
    for (auto* c : getChildren())
        if (dynamic_cast<juce::Button*> (c) != nullptr || dynamic_cast<juce::ComboBox*> (c) != nullptr)
            c->setWantsKeyboardFocus (false);

    connectImportAndExport();
    connectMenus();
    rebuildPresetMenu();
    rebuildClickMenu();
    envelopeEditor.onMessage = [this] (const juce::String& text)
    { showStatus (text); };
}

void TamblorEditor::setTooltips()
{
    // Buttons, labels, boxes and sliders share this base class, so one table serves them all. The
    // pointers refer to members and are used only within this call.
    const std::pair<juce::SettableTooltipClient*, const char*> tips[] = {
        {&playButton, "Play the kick."},
        {&initButton, "INIT: start a clean kick (one sine on C1 with an empty click to draw in). Resets everything, including the undo history."},
        {&importButton, "Import a kick sample: the sub becomes the pitch and amp curves, the top goes to the click layer. Same as dropping a WAV on the window."},
        {&undoButton, "Undo (cmd+Z)"},
        {&redoButton, "Redo (cmd+shift+Z)"},
        {&presetBox, "Presets: factory presets and your own (user presets live in your Presets folder)."},
        {&savePresetButton, "Save the kick as a preset. Type a name; Folder/Name makes a category. A preset called Default is the start of every new instance."},
        {&prevPresetButton, "Previous preset"},
        {&nextPresetButton, "Next preset"},
        {&prevClickButton, "Previous click"},
        {&nextClickButton, "Next click"},
        {&pitchTab, "PITCH curve of the sine. Double-click: add a point. Drag: move. Right-click: Phase lock / Keytrack from here / Set value / Simplify. Right-click twice on a point: type a note, cents or Hz. Double-click a point or backspace: delete."},
        {&ampTab, "AMP curve of the sine."},
        {&clickTab, "CLICK: amp curve of the click layer."},
        {&distTab, "Curve over time for the distortion mix (scales the MIX knob)"},
        {&harmTab, "Curve over time for the harmonics (scales the HARM knob)"},
        {&rootValueLabel, "Root note of the kick. Double-click to type a note (F1, G#0) or a frequency in Hz."},
        {&zeroCentsButton, "Snap the root to exactly 0 cents"},
        {&lengthSlider, "LENGTH of the kick in ms. Points keep their time in ms. Longer: the sine runs on to the new end, then shape the tail with AMP."},
        {&lengthValueLabel, "Length of the kick in ms."},
        {&keytrackToggle, "KEYTRACK: the kick follows the MIDI note (C3 plays it as it is). Right-click a pitch point for 'Keytrack from here': the thump before that point keeps its pitch, only the tail follows the key."},
        {&oscToggle, "Sine oscillator on/off."},
        {&clickToggle, "Click layer on/off."},
        {&clickBox, "Click / top layer. Built-in click, your Clicks folder, or the top of an imported kick. Drop WAVs in the Clicks folder to build a library."},
        {&modeButton, "SYNTHESIS: the kick as it sounds now becomes one oscillator plus a click layer (with an imported kick: re-analyse). SAMPLE: back to the sample."},
        {&saveClickButton, "Save the current click as a WAV in your Clicks folder (Folder/Name makes a category). It then shows up in the click list."},
        {&drawButton, "Draw the click's waveform. Zoomed in on the first milliseconds, drag over the waveform: what you draw is exactly what plays. The difference goes into the click, the body sine stays in phase. Undo takes a stroke back."},
        {&fxTypeBox, "FX: Soft, Hard, Tube, Fold or Analog (asymmetric tube-like clipper with a touch of noise)."},
        {&noiseToggle, "Analog: a touch of vintage noise, on or off"},
        {&sizeButton, "Interface size (50-150 %)"},
        {&helpToggle, "HELP: hold the mouse still on a control for a short explanation. Click to switch the help texts off or on."},
    };
    for (auto [client, tip] : tips)
        client->setTooltip (tip);

    // Holds each knob but SHAPE, whose text is set on its slider further down.
    const std::pair<Knob*, const char*> knobTips[] = {
        {&harmKnob, "HARM: amount of harmonics (H2 / H3 / H4 set the mix). Has its own curve over time: the HARM tab."},
        {&driveKnob, "DRIVE: soft saturation of the sine itself, before the FX. Click: draw it as a curve over time."},
        {&phaseKnob, "PHASE: start phase of the sine (0..1). Changes how the sine starts at the attack."},
        {&oscGainKnob, "Sine level."},
        {&h2Knob, "Second harmonic (one octave up), scaled by HARM. Click: curve over time."},
        {&h3Knob, "Third harmonic, scaled by HARM. Click: curve over time."},
        {&h4Knob, "Fourth harmonic, scaled by HARM. Click: curve over time."},
        {&pitchKnob, "PITCH: transposes the whole pitch curve (semitones). ROOT shows the result; 0 CT snaps it to a note."},
        {&clickGainKnob, "Click level."},
        {&clickPitchKnob, "Click pitch (semitones); the click's length in ms stays the same. Click: curve over time."},
        {&clickStartKnob, "START: skips the beginning of the click with a short fade-in. Fine near the start (0.03 = 0.1 % of the click), 1 = the end."},
        {&clickLengthKnob, "LENGTH: how much of the click plays, fading out to the end point."},
        {&clickHpKnob, "HP: high-pass on the whole kick, last in the chain. Click: draw it as a curve over time."},
        {&clickLpKnob, "LP: low-pass on the whole kick, last in the chain. Click: draw it as a curve over time."},
        {&amountKnob, "AMOUNT: drive of the FX. Click: curve over time."},
        {&mixKnob, "MIX: dry / FX balance. Has its own curve over time: the DIST tab."},
        {&fxGainKnob, "GAIN: level of the FX signal. Click: curve over time."},
        {&fxHpKnob, "HP on the FX signal only, before MIX: keep just the highs of the distortion and blend them in with MIX. Click: curve over time."},
        {&fxLpKnob, "LP on the FX signal only, before MIX: tame the highs of the distortion, the dry kick stays untouched. Click: curve over time."},
        {&veloKnob, "VELO: how much MIDI velocity changes the level."},
        {&outputKnob, "OUTPUT: master level."},
    };
    for (auto [knob, tip] : knobTips)
        knob->setTooltip (tip);

    shapeKnob.slider.setTooltip (juce::String ("Shape: a flat tilt around 800 Hz, up to +/-10 dB. Up = brighter, down = darker. Last stage of the chain.") + "  Click to draw its curve over the kick (starts on the knob).");

    punchFader.setTooltip ("PUNCH: gain (dB) of the part where the pitch sweeps down to the BODY boundary (262 Hz by default). Right-click: type the Hz where the attack ends and PUNCH starts. Double-click the strip above the curve: 0 dB.");
    bodyFader.setTooltip ("BODY: gain (dB) below the PUNCH boundary (262 Hz) until the BODY boundary (65 Hz). Right-click: type the Hz where PUNCH ends and BODY starts.");
    tailFader.setTooltip ("TAIL: gain (dB) of the tail. Right-click: type the Hz where BODY ends and TAIL starts (65 Hz by default).");
}

//==============================================================================
void TamblorEditor::layoutKnobRow (juce::Rectangle<int> area, const std::vector<Knob*>& row)
{
    // The prefix selects the free function. Without it the member would find itself and recurse
    // without end.
    widgets::layoutKnobRow (area, row);
}

void TamblorEditor::resized()
{
    // The window has one size. A host that applies its display scale sets the bounds back from
    // its own rounded view size, a pixel off at some scales: the size is put right again.
    if (getWidth() != baseWidth || getHeight() != baseHeight + keyBarHeight)
    {
        // setSize() calls resized() again with the right size, and that inner call does the whole
        // layout; this one returns so as not to repeat it. The sizes match the second time, so it
        // ends there.
        setSize (baseWidth, baseHeight + keyBarHeight);
        return;
    }

    const auto w = getWidth(), h = getHeight();
    auto rest = getLocalBounds();

    // Each strip is cut from what the strips before it left, so the order of the cuts is the
    // layout. The jmin calls let a strip shrink to nothing when space runs out.
    headerArea = rest.removeFromTop (juce::jmin (h, 44));
    layoutHeader();

    footerArea = rest.removeFromBottom (juce::jmin (rest.getHeight(), 34));
    // The window grows by the same height that is cut off here, so the parts above the key bar
    // keep their place and size while it opens and shuts.
    keyBarArea = rest.removeFromBottom (juce::jmin (rest.getHeight(), keyBarHeight));
    keyBar.setBounds (keyBarArea);

    topArea = rest.removeFromTop (juce::jmin (rest.getHeight(), 104));
    layoutTopArea();

    // 14 px of margin on both sides and at most 300 px high; whatever is left below, less a 12 px
    // gap, goes to the three columns.
    envelopeArea = juce::Rectangle<int> (14, rest.getY(), juce::jmax (w - 28, 0), juce::jmin (rest.getHeight(), 300));
    envelopeEditor.setBounds (envelopeArea);
    rest.removeFromTop (envelopeArea.getHeight());
    rest.removeFromTop (juce::jmin (rest.getHeight(), 12));

    layoutColumns (rest);

    importPanel.setBounds (getLocalBounds());
    drawNotice.setBounds (envelopeArea.withSizeKeepingCentre (380, 118));
    initNotice.setBounds (envelopeArea.withSizeKeepingCentre (400, 118));
}

void TamblorEditor::layoutHeader()
{
    const auto w = getWidth();
    // Filled from the right, so the calls below run against the order on screen. Widths and gaps
    // add up to 756 px; in a window narrower than 784 px (756 plus two margins of 14) the preset
    // box, taken last, is the first to shrink.
    auto row = juce::Rectangle<int> (14, 10, juce::jmax (w - 28, 0), 24);
    auto take = [&row] (int width)
    { return row.removeFromRight (juce::jmin (row.getWidth(), width)); };
    auto gap = [&take] (int width)
    { take (width); };

    sizeButton.setBounds (take (52));
    gap (8);
    const auto helpCell = take (20);
    // 20 px high from y 12, this shares its middle, y 22, with the 24 px row that starts at 10.
    helpToggle.setBounds (helpCell.getX(), 12, helpCell.getWidth(), 20);
    gap (6);
    exportButton.setBounds (take (80));
    gap (6);
    playButton.setBounds (take (70));
    gap (10);
    importButton.setBounds (take (80));
    gap (6);
    initButton.setBounds (take (58));
    gap (10);
    redoButton.setBounds (take (28));
    undoButton.setBounds (take (28));
    gap (14);
    savePresetButton.setBounds (take (60));
    gap (6);
    nextPresetButton.setBounds (take (24));
    gap (2);
    prevPresetButton.setBounds (take (24));
    gap (4);
    presetBox.setBounds (take (160));

    const auto c = helpToggle.getBounds().getCentreX();
    // The hint is 232 px wide and normally starts 192 px left of the help button's centre, but
    // keeps 8 px from the window's edges, the left one winning if both cannot be kept. pointerX is
    // where the button's centre falls within the hint. The button's centre is 84 px from the right
    // edge, so x is w - 276 and the pointer stands at 192.
    const auto x = c - 192 < 8 ? 8 : juce::jmin (juce::jmax (w - 240, 8), c - 192);
    helpHint.setBounds (x, helpToggle.getBottom() + 4, 232, 84);
    helpHint.pointerX = (float) (c - x);
    // The hint overlaps the controls below the header, so it is raised over them; false leaves the
    // keyboard focus where it is.
    if (helpHint.getParentComponent() == this && helpHint.isVisible())
        helpHint.toFront (false);
}

void TamblorEditor::layoutTopArea()
{
    const auto w = getWidth();
    // Of the 104 px, 6 go at the top and bottom each, 26 to the length row and 60 to the upper
    // band, which leaves 6 px between the two.
    auto inner = topArea.withTrimmedTop (juce::jmin (topArea.getHeight(), 6));
    inner = inner.withTrimmedBottom (juce::jmin (inner.getHeight(), 6));
    auto lengthRow = inner.removeFromBottom (juce::jmin (inner.getHeight(), 26));
    const auto band = inner.removeFromTop (juce::jmin (inner.getHeight(), 60));

    // Upper band: tabs from the left; SHAPE, the stage faders and the range fader from the right.
    auto x = 14;
    for (auto [tab, index] : curveTabs)
    {
        // AMP, index 1, is the narrow tab. The five take 4 * 62 + 54 = 302 px and end at x 316.
        const auto tw = index == 1 ? 54 : 62;
        tab->setBounds (x, band.getY() + 4, tw, juce::jmin (26, band.getHeight()));
        x += tw;
    }

    auto right = juce::Rectangle<int> (14, band.getY(), juce::jmax (w - 28, 0), band.getHeight());
    shapeKnob.setGroupBounds (right.removeFromRight (juce::jmin (right.getWidth(), 62)));
    right.removeFromRight (juce::jmin (right.getWidth(), 10));
    // Taken from the right, so TAIL comes first here and the faders read PUNCH, BODY, TAIL on
    // screen.
    for (auto* fader : {&tailFader, &bodyFader, &punchFader})
    {
        const auto cell = right.removeFromRight (juce::jmin (right.getWidth(), 46));
        fader->setGroupBounds (cell.withTrimmedTop (juce::jmin (cell.getHeight(), 2)).withHeight (juce::jmin (58, juce::jmax (cell.getHeight() - 2, 0))));
    }
    right.removeFromRight (juce::jmin (right.getWidth(), 18));
    const auto fader = right.removeFromRight (juce::jmin (right.getWidth(), 150));
    rangeFader.setBounds (fader.getX(), band.getY() + 4, fader.getWidth(), juce::jmin (54, juce::jmax (band.getHeight() - 4, 0)));

    // Length row.
    lengthRow = lengthRow.withX (14).withWidth (juce::jmax (w - 28, 0));
    // All parts of this row but the slider have fixed widths, 428 px together. With 4 px free on
    // both of its sides and the window's margins, the slider is w - 464 px wide.
    auto takeRight = [&lengthRow] (int width)
    { return lengthRow.removeFromRight (juce::jmin (lengthRow.getWidth(), width)); };
    keytrackToggle.setBounds (takeRight (96));
    takeRight (12);
    zeroCentsButton.setBounds (takeRight (52).reduced (0, 2));
    takeRight (6);
    rootValueLabel.setBounds (takeRight (92));
    rootLabel.setBounds (takeRight (44));
    takeRight (12);
    lengthLabel.setBounds (lengthRow.removeFromLeft (juce::jmin (lengthRow.getWidth(), 54)));
    lengthValueLabel.setBounds (lengthRow.removeFromRight (juce::jmin (lengthRow.getWidth(), 60)));
    lengthSlider.setBounds (lengthRow.reduced (juce::jmin (4, lengthRow.getWidth() / 2), 0));
}

void TamblorEditor::layoutColumns (juce::Rectangle<int> columns)
{
    const auto w = getWidth();
    // The 68 px are two margins of 14 and two gaps of 20. FX takes the remainder, so pixels lost
    // in the division end up there: at w = 1000 the columns are 310, 310 and 312 px.
    const auto cw = juce::jmax ((w - 68) / 3, 0);
    auto row = columns.withX (14).withWidth (juce::jmax (w - 28, 0));
    oscArea = row.removeFromLeft (juce::jmin (row.getWidth(), cw));
    row.removeFromLeft (juce::jmin (row.getWidth(), 20));
    clickArea = row.removeFromLeft (juce::jmin (row.getWidth(), cw));
    row.removeFromLeft (juce::jmin (row.getWidth(), 20));
    fxArea = row;

    // Cuts a 6 px gap and two rows of 96 px from the area passed in. That area is changed as well:
    // afterwards it holds only what lies below the rows, while its x and width stay as they were.
    auto knobRows = [] (juce::Rectangle<int>& area, juce::Rectangle<int>& first, juce::Rectangle<int>& second)
    {
        area.removeFromTop (juce::jmin (area.getHeight(), 6));
        first = area.removeFromTop (juce::jmin (area.getHeight(), 96));
        second = area.removeFromTop (juce::jmin (area.getHeight(), 96));
    };
    juce::Rectangle<int> first, second;

    // OSC column.
    auto osc = oscArea;
    oscToggle.setBounds (osc.getX(), osc.getY(), juce::jmin (osc.getWidth(), 70), juce::jmin (osc.getHeight(), 24));
    osc.removeFromTop (juce::jmin (osc.getHeight(), 24));
    knobRows (osc, first, second);
    layoutKnobRow (first, {&harmKnob, &driveKnob, &phaseKnob, &oscGainKnob});
    layoutKnobRow (second, {&h2Knob, &h3Knob, &h4Knob, &pitchKnob});

    // CLICK column.
    auto click = clickArea;
    // The value 1 means synthesis. The layout, updateModeButton() and setDrawMode() each test for
    // it in the same way.
    const bool synthesis = processor.importChoice.load() == 1;
    clickToggle.setBounds (click.getX(), click.getY(), juce::jmin (click.getWidth(), 76), juce::jmin (click.getHeight(), 24));
    auto top = juce::Rectangle<int> (click.getX(), click.getY() + 1, click.getWidth(), juce::jmin (22, click.getHeight()));
    // The same condition under which updateModeButton() shows the button, only written the other
    // way round; the two have to agree. When it fails, the button's 84 px and the 6 px gap go to
    // the click box.
    if (processor.hasSourceSample() || ! synthesis)
    {
        modeButton.setBounds (top.removeFromRight (juce::jmin (top.getWidth(), 84)));
        top.removeFromRight (juce::jmin (top.getWidth(), 6));
    }
    nextClickButton.setBounds (top.removeFromRight (juce::jmin (top.getWidth(), 24)));
    top.removeFromRight (juce::jmin (top.getWidth(), 2));
    prevClickButton.setBounds (top.removeFromRight (juce::jmin (top.getWidth(), 24)));
    // The box fills the space between the CLICK toggle (76 px and a 4 px gap) and the step
    // buttons, whatever those have left.
    const auto boxRight = prevClickButton.getX() - 6;
    clickBox.setBounds (click.getX() + 80, top.getY(), juce::jmax (boxRight - (click.getX() + 80), 0), top.getHeight());
    prevClickButton.setVisible (true);
    nextClickButton.setVisible (true);

    // START and LENGTH are for sample mode only. In synthesis their half of the first row is free,
    // and SAVE and DRAW move up into it.
    clickStartKnob.setVisible (! synthesis);
    clickLengthKnob.setVisible (! synthesis);
    click.removeFromTop (juce::jmin (click.getHeight(), 24));
    knobRows (click, first, second);
    // Rounded down, so the other half is taken as the width less this one and no pixel is lost:
    // 311 splits into 155 and 156.
    const auto cwHalf = click.getWidth() / 2;
    juce::Rectangle<int> buttonRow;
    if (! synthesis)
    {
        layoutKnobRow (first, {&clickGainKnob, &clickPitchKnob, &clickStartKnob, &clickLengthKnob});
        layoutKnobRow (second.withWidth (click.getWidth() - cwHalf), {&clickHpKnob, &clickLpKnob});
        buttonRow = second;
    }
    else
    {
        layoutKnobRow (first.withWidth (click.getWidth() - cwHalf), {&clickGainKnob, &clickPitchKnob});
        layoutKnobRow (second.withWidth (cwHalf), {&clickHpKnob, &clickLpKnob});
        buttonRow = first;
    }
    // The right half of whichever row holds only two knobs.
    auto buttons = juce::Rectangle<int> (click.getX() + (click.getWidth() - cwHalf), buttonRow.getY(), cwHalf, buttonRow.getHeight());
    buttons = buttons.reduced (juce::jmin (8, buttons.getWidth() / 2), 0);
    // Each button is centred in its half of the space and is at most 76 px wide. For a 310 px
    // column the space is 155 - 16 = 139, a half is 69 and a button 61 px, set in by 4.
    const auto half = buttons.getWidth() / 2;
    const auto bw = juce::jmax (juce::jmin (half - 8, 76), 0);
    // 8 px above the row's middle: in a 96 px row the buttons start 27 px down.
    const auto by = buttonRow.getY() + (buttonRow.getHeight() - 26) / 2 - 8;
    saveClickButton.setBounds (buttons.getX() + (half - bw) / 2, by, bw, 26);
    drawButton.setBounds (buttons.getX() + half + (half - bw) / 2, by, bw, 26);
    // true because a layout is already running: the button is brought up to date and its state
    // recorded, but no further resized() is started from inside this one.
    updateModeButton (true);

    // FX column: the painted caption "FX" holds the first 40 px.
    auto fx = fxArea;
    auto fxTop = fx.removeFromTop (juce::jmin (fx.getHeight(), 24));
    fxTop.removeFromLeft (juce::jmin (fxTop.getWidth(), 40));
    fxTypeBox.setBounds (fxTop.removeFromLeft (juce::jmin (fxTop.getWidth(), 110)));
    fxTop.removeFromLeft (juce::jmin (fxTop.getWidth(), 8));
    noiseToggle.setBounds (fxTop.removeFromLeft (juce::jmin (fxTop.getWidth(), 74)));
    knobRows (fx, first, second);
    layoutKnobRow (first, {&amountKnob, &mixKnob, &fxGainKnob, &fxHpKnob});
    layoutKnobRow (second, {&fxLpKnob, &veloKnob, &outputKnob});
}

//==============================================================================
void TamblorEditor::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    g.fillAll (juce::Colour (0xff26282c));

    // The gradient ends at y 44, the header's height in resized(); the two numbers have to change
    // together.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b3e44), 0.0f, 0.0f, juce::Colour (0xff2a2d31), 0.0f, 44.0f, false));
    g.fillRect (headerArea);
    g.setColour (lineDark);
    g.fillRect (0, headerArea.getBottom(), w, 1);

    const auto title = juce::String ("BORVANE");
    const auto titleFont = Theme::titleFont();
    g.setFont (titleFont);
    g.setColour (Theme::textDim());
    g.drawText (title, 16, 0, 300, 44, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xcc4cc4a6));
    // The dot follows the title by 2 px, so the width must be measured in the very font the title
    // was drawn with.
    g.fillEllipse (16.0f + titleFont.getStringWidthFloat (title) + 2.0f, 21.0f, 3.5f, 3.5f);

    g.setColour (Theme::accent());
    // While a knob's own curve is on show no tab is lit, and no line is drawn. The line is 8 px
    // short of the tab on both sides, 46 px under a 62 px tab.
    for (auto [tab, index] : curveTabs)
        if (tab->getToggleState())
            g.fillRect (tab->getX() + 8, tab->getBottom() - 1, juce::jmax (tab->getWidth() - 16, 0), 2);

    g.setColour (divider);
    // 10 px left of a column is the middle of the 20 px gap that layoutColumns() leaves before it.
    for (const auto& area : {clickArea, fxArea})
        g.fillRect (area.getX() - 10, oscArea.getY(), 1, oscArea.getHeight());

    g.setFont (Theme::capsFont());
    g.setColour (Theme::text());
    g.drawText ("FX", fxArea.getX() + 4, fxArea.getY(), 40, 24, juce::Justification::centredLeft, false);

    g.setColour (juce::Colour (0xff222428));
    g.fillRect (footerArea);
    g.setColour (lineDark);
    g.fillRect (0, footerArea.getY(), w, 1);

    // A status message takes the wordmark's place until it expires. The time is checked only here,
    // so an expired text stays on screen until the next repaint.
    if (statusText.isNotEmpty() && juce::Time::currentTimeMillis() < statusExpiryMs)
    {
        g.setFont (Theme::capsFont());
        g.setColour (juce::Colour (0xffd98b6a));
        g.drawText (statusText, footerArea.getX() + 200, footerArea.getY(), juce::jmax (footerArea.getWidth() - 400, 0),
            footerArea.getHeight(), juce::Justification::centred, true);
    }
    else if (wordmark.isValid())
    {
        const auto mw = 110.0f;
        // The height follows from the image's proportions: 440 x 80 would be drawn as 110 x 20.
        // The null image, whose width is 0, does not get here.
        const auto mh = mw * (float) wordmark.getHeight() / (float) wordmark.getWidth();
        const juce::Rectangle<float> mark ((float) w * 0.5f - mw * 0.5f, (float) footerArea.getCentreY() - mh * 0.5f, mw, mh);
        // An image taller than the footer's strip stays inside it.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (footerArea.withTrimmedTop (1));
        g.setOpacity (0.55f);
        g.drawImage (wordmark, mark);
        g.setOpacity (1.0f);
    }

    g.setFont (Theme::capsFont());
    g.setColour (juce::Colour (0xb29aa0a6));
    g.drawText ("BORVANE " + juce::String (JucePlugin_VersionString), 14, footerArea.getY(), 200, footerArea.getHeight(),
        juce::Justification::centredLeft, true);
}

//==============================================================================
void TamblorEditor::parameterChanged (const juce::String&, float)
{
    // The framework may call this on whichever thread changed the parameter, the audio thread
    // included. So it only counts the change and touches no component, as those belong to the
    // message thread.
    ++processor.changeCounter;
}

void TamblorEditor::selectCurveTab (int tab)
{
    envelopeEditor.setMode (tab);
    // Sent without notification: a notified change would count as a click, and the tab's onClick
    // would call this method again.
    for (auto [button, index] : curveTabs)
        button->setToggleState (index == tab, juce::dontSendNotification);
    renderWaveform();
    repaint();
}

void TamblorEditor::selectKnobCurve (int index)
{
    // The index is set before the mode, so it is in place when setMode() runs. Mode 5 is the one
    // number no tab uses, which is why all the tabs go out below.
    envelopeEditor.curveIndex = index;
    envelopeEditor.setMode (5);
    for (auto [button, tabIndex] : curveTabs)
        button->setToggleState (false, juce::dontSendNotification);
    renderWaveform();
    repaint();
}

void TamblorEditor::updateModeButton (bool noRelayout)
{
    // Brings the CLICK column in line with the processor's choice. Called with noRelayout it comes
    // from the layout itself; otherwise it lays the window out again, but only if the choice or
    // the presence of a source sample has changed.
    const bool synthesis = processor.importChoice.load() == 1;
    const bool source = processor.hasSourceSample();

    // Hidden only in synthesis without a source sample, as there is then no sample to go back to.
    modeButton.setVisible (! (synthesis && ! source));
    // The text names the side the button leads to, not the present one: in synthesis it reads
    // SAMPLE.
    modeButton.setButtonText (arrowRight + (synthesis ? "SAMPLE" : "SYNTH"));
    drawButton.setVisible (synthesis);
    // Drawing is possible in synthesis only, so leaving synthesis ends it.
    if (! synthesis && envelopeEditor.isDrawMode())
        setDrawMode (false);

    if (! noRelayout && modeButtonState[0] == synthesis && modeButtonState[1] == source)
        return;
    // Recorded before resized() is called, since that comes back here through layoutColumns(). The
    // next call with the same state then returns early.
    modeButtonState[0] = synthesis;
    modeButtonState[1] = source;
    if (! noRelayout)
        resized();
}

// Seam: the DRAW reminder belongs to the header actions.
void TamblorEditor::setDrawMode (bool on)
{
    // A request to draw outside synthesis is treated as switching off. The code below uses this
    // result, not the request, so the button and the curve editor cannot disagree.
    const bool effective = on && processor.importChoice.load() == 1;
    if (effective)
        drawNoticeShown = false;
    drawNotice.setVisible (false);
    envelopeEditor.setDrawMode (effective);
    drawButton.setToggleState (effective, juce::dontSendNotification);
    drawButton.setColour (juce::TextButton::buttonColourId, effective ? Theme::accent() : Theme::panel());
    drawButton.setColour (juce::TextButton::textColourOffId, effective ? Theme::onAccent() : Theme::text());

    // The first 10 ms fill the plot, unless the view already allows drawing with the chosen tool.
    if (effective && ! envelopeEditor.canDrawAtCurrentZoom())
    {
        const float lengthSeconds = processor.getParameterValue ("length") * 0.001f;
        // The view ends at 10 ms as a fraction of the kick's length: for 500 ms that is 0.01 / 0.5
        // = 0.02. The inner limit keeps the divisor off zero and makes a kick of 10 ms or less
        // fill the whole plot.
        envelopeEditor.setView (0.0f, envelopeEditor.timeToView (juce::jlimit (0.0001f, 1.0f, 0.01f / juce::jmax (lengthSeconds, 0.01f))));
    }
    repaint();
}
