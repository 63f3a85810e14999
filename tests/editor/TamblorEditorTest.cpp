/*
 * Drives the editor window without a screen: it is built on a live processor, pressed with
 * synthetic mouse events, rendered into an image, and its public fields are compared with literal
 * tables. Most tests share one fixture whose window can be closed and opened again on the same
 * processor, so state left in the processor is what the next window starts from. Control changes
 * travel window to processor and back through parameter attachments, and tests pump the message
 * queue wherever the far side needs time to follow. Expected texts, rectangles and colours are
 * written out here, so a deliberate change to the window has to be repeated in these tables.
 */
#include "EditorTestHelpers.h"
#include "TestHelpers.h"

#include "editor/TamblorEditor.h"
#include "look/Theme.h"

#include <gtest/gtest.h>

#include <thread>

using namespace editor_test;

namespace
{
// Member order is part of the setup: members are built from top to bottom and destroyed in
// reverse, so the settings are cleared first, and the window goes before the processor it refers
// to. Keep that order when adding a member.
struct EditorTest : ::testing::Test
{
    // Before the window is made: every test starts without a settings file.
    const juce::File settingsFile = freshSettings();
    std::unique_ptr<TamblorProcessor> processor = std::make_unique<TamblorProcessor>();
    std::unique_ptr<TamblorEditor> editor = std::make_unique<TamblorEditor> (*processor);

    // Renders the window with its children at scale 1, so a pixel in the image has the same
    // coordinates as in the layout. A control at (210, 10) is found at pixel (210, 10), which lets
    // the pixel tests reuse numbers from the layout table.
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }
};

// Counts pixels strictly brighter than the threshold, as a rough test that light text was drawn in
// an area without depending on exact glyph shapes. Brightness is the largest colour channel over
// 255, so the window background 0xff26282c gives 44 / 255, about 0.17, and is not counted at the
// default 0.5.
int lightPixels (const juce::Image& image, juce::Rectangle<int> area, float brightness = 0.5f)
{
    int n = 0;
    // An area reaching past the image is cut to the part inside it. One that lies wholly outside
    // becomes empty, both loops are skipped and the count is 0.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y).getBrightness() > brightness ? 1 : 0;
    return n;
}
} // namespace

// Writes two pictures into the temp directory for a person to look at. What is asserted is that
// each file could be opened; the content is left to the eye.
TEST_F (EditorTest, SavesAWindowSnapshotToLookAt)
{
    const auto out = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("borvane_editor.png");
    // A FileOutputStream on an existing file starts writing at its end, so a picture left by an
    // earlier run has to go first. Otherwise the new data would land behind the old.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    ASSERT_TRUE (stream.openedOk());
    juce::PNGImageFormat().writeImageToStream (snapshot(), stream);

    // Without the first-run bubble and at the largest scale, for a look at the top band.
    editor->dismissHelpHint();
    editor->setGuiScale (1.5f, false);
    const auto big = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("borvane_editor_150.png");
    big.deleteFile();
    juce::FileOutputStream bigStream (big);
    ASSERT_TRUE (bigStream.openedOk());
    // The window's local bounds do not grow with the interface scale, so the scale is passed to
    // the snapshot as well. 980 x 724 at 1.5 gives an image of 1470 x 1086.
    juce::PNGImageFormat().writeImageToStream (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.5f), bigStream);
}

// Checks that the key bar adds its height to the window and pushes down the footer alone. With 62
// for the bar, the height goes from 724 to 786, the bar fills y 690 to 752 and the footer takes
// the last 34 rows.
TEST_F (EditorTest, OpensAtItsSizeAndGrowsByTheKeyBar)
{
    EXPECT_EQ (editor->getWidth(), 980);
    EXPECT_EQ (editor->getHeight(), 724);
    EXPECT_EQ (editor->sizeButton.getButtonText(), "100%");

    // Written straight into the field, which resizes nothing by itself. The setGuiScale call after
    // it, although the scale stays 1.0, is what makes the window work out its size and areas
    // again.
    editor->keyBarHeight = 62;
    editor->setGuiScale (1.0f, false);
    EXPECT_EQ (editor->getHeight(), 786);
    EXPECT_EQ (editor->keyBarArea, juce::Rectangle<int> (0, 690, 980, 62));
    EXPECT_EQ (editor->footerArea, juce::Rectangle<int> (0, 752, 980, 34));
    // The columns above keep their place; the key bar sits directly above the footer.
    EXPECT_EQ (editor->oscArea.getY(), 460);

    editor->setGuiScale (1.25f, false);
    EXPECT_EQ (editor->sizeButton.getButtonText(), "125%");
    // The scale lives in the component's transform, not in its bounds; mat00 is the horizontal
    // factor of that transform.
    EXPECT_FLOAT_EQ (editor->getTransform().mat00, 1.25f);
}

// The stored scale is limited to 0.5 to 1.5, so 2.0 opens at 1.5 and 0.3 at 0.5. A stored 0.0 is a
// case of its own: it opens at 1.0, not at the lower limit of 0.5.
TEST_F (EditorTest, StartScaleComesFromTheStateAndIsClamped)
{
    // The first entry spells out its pair type so that the plain braces after it can be converted
    // to the same type.
    for (auto [stored, expected] : {std::pair<double, float> {2.0, 1.5f}, {0.3, 0.5f}, {0.0, 1.0f}, {1.25, 1.25f}})
    {
        // Closed before the new one is made: assigning a fresh window directly would build it
        // while the old one is still open. The property is set in between because the scale is
        // taken up when the window is constructed.
        editor.reset();
        processor->parameters.state.setProperty ("guiScale", stored, nullptr);
        editor = std::make_unique<TamblorEditor> (*processor);
        EXPECT_FLOAT_EQ (editor->guiScale, expected) << stored;
        // The layout width stays 980 at each stored scale, because scaling goes through the
        // transform.
        EXPECT_EQ (editor->getWidth(), 980);
    }
}

// Pins the whole layout at 100 % with no key bar. The numbers hang together: 14 px margins leave
// 952 px, split into three columns of 304 with two gaps of 20. Downwards, 44 + 104 = 148 starts
// the curve editor, which ends at 448; the columns run from 460 to 690 and the footer to 724.
// Moving one area usually means changing several rows.
TEST_F (EditorTest, LayoutPutsEachAreaWhereItBelongs)
{
    auto& e = *editor;
    // Each row holds a name for the failure message, the rectangle found and the one expected, as
    // x, y, width, height. The found rectangles are copied when the table is built, so any layout
    // change has to happen before this point. The two notices are centred on the curve editor: 300
    // + 380 / 2 = 490 and 239 + 118 / 2 = 298.
    const std::pair<const char*, std::pair<juce::Rectangle<int>, juce::Rectangle<int>>> table[] = {
        {"header", {e.headerArea, {0, 0, 980, 44}}},
        {"top", {e.topArea, {0, 44, 980, 104}}},
        {"envelope", {e.envelopeArea, {14, 148, 952, 300}}},
        {"curve editor", {e.envelopeEditor.getBounds(), {14, 148, 952, 300}}},
        {"osc", {e.oscArea, {14, 460, 304, 230}}},
        {"click", {e.clickArea, {338, 460, 304, 230}}},
        {"fx", {e.fxArea, {662, 460, 304, 230}}},
        {"footer", {e.footerArea, {0, 690, 980, 34}}},
        {"size", {e.sizeButton.getBounds(), {914, 10, 52, 24}}},
        {"help", {e.helpToggle.getBounds(), {886, 12, 20, 20}}},
        {"export", {e.exportButton.getBounds(), {800, 10, 80, 24}}},
        {"play", {e.playButton.getBounds(), {724, 10, 70, 24}}},
        {"import", {e.importButton.getBounds(), {634, 10, 80, 24}}},
        {"init", {e.initButton.getBounds(), {570, 10, 58, 24}}},
        {"redo", {e.redoButton.getBounds(), {532, 10, 28, 24}}},
        {"undo", {e.undoButton.getBounds(), {504, 10, 28, 24}}},
        {"save preset", {e.savePresetButton.getBounds(), {430, 10, 60, 24}}},
        {"next preset", {e.nextPresetButton.getBounds(), {400, 10, 24, 24}}},
        {"prev preset", {e.prevPresetButton.getBounds(), {374, 10, 24, 24}}},
        {"preset box", {e.presetBox.getBounds(), {210, 10, 160, 24}}},
        {"pitch tab", {e.pitchTab.getBounds(), {14, 54, 62, 26}}},
        {"amp tab", {e.ampTab.getBounds(), {76, 54, 54, 26}}},
        {"harm tab", {e.harmTab.getBounds(), {254, 54, 62, 26}}},
        {"shape slider", {e.shapeKnob.slider.getBounds(), {920, 50, 30, 30}}},
        {"shape caption", {e.shapeKnob.nameLabel.getBounds(), {904, 96, 62, 14}}},
        {"tail slider", {e.tailFader.slider.getBounds(), {848, 52, 46, 46}}},
        {"tail caption", {e.tailFader.nameLabel.getBounds(), {848, 98, 46, 12}}},
        {"punch slider", {e.punchFader.slider.getBounds(), {756, 52, 46, 46}}},
        {"range fader", {e.rangeFader.getBounds(), {588, 54, 150, 54}}},
        {"keytrack", {e.keytrackToggle.getBounds(), {870, 116, 96, 26}}},
        {"0 ct", {e.zeroCentsButton.getBounds(), {806, 118, 52, 22}}},
        {"root value", {e.rootValueLabel.getBounds(), {708, 116, 92, 26}}},
        {"root", {e.rootLabel.getBounds(), {664, 116, 44, 26}}},
        {"length caption", {e.lengthLabel.getBounds(), {14, 116, 54, 26}}},
        {"length value", {e.lengthValueLabel.getBounds(), {592, 116, 60, 26}}},
        {"length slider", {e.lengthSlider.getBounds(), {72, 116, 516, 26}}},
        {"osc toggle", {e.oscToggle.getBounds(), {14, 460, 70, 24}}},
        {"harm slider", {e.harmKnob.slider.getBounds(), {19, 490, 66, 66}}},
        {"pitch caption", {e.pitchKnob.nameLabel.getBounds(), {242, 668, 76, 14}}},
        {"click toggle", {e.clickToggle.getBounds(), {338, 460, 76, 24}}},
        {"mode button", {e.modeButton.getBounds(), {558, 461, 84, 22}}},
        {"next click", {e.nextClickButton.getBounds(), {528, 461, 24, 22}}},
        {"prev click", {e.prevClickButton.getBounds(), {502, 461, 24, 22}}},
        {"click box", {e.clickBox.getBounds(), {418, 461, 78, 22}}},
        {"click length caption", {e.clickLengthKnob.nameLabel.getBounds(), {566, 572, 76, 14}}},
        {"click lp caption", {e.clickLpKnob.nameLabel.getBounds(), {414, 668, 76, 14}}},
        {"save click", {e.saveClickButton.getBounds(), {502, 613, 60, 26}}},
        {"fx type", {e.fxTypeBox.getBounds(), {702, 460, 110, 24}}},
        {"noise", {e.noiseToggle.getBounds(), {820, 460, 74, 24}}},
        {"fx lp caption", {e.fxLpKnob.nameLabel.getBounds(), {662, 668, 101, 14}}},
        {"output slider", {e.outputKnob.slider.getBounds(), {881, 586, 66, 66}}},
        {"import panel", {e.importPanel.getBounds(), {0, 0, 980, 724}}},
        {"draw notice", {e.drawNotice.getBounds(), {300, 239, 380, 118}}},
        {"init notice", {e.initNotice.getBounds(), {290, 239, 400, 118}}},
        {"help hint", {e.helpHint.getBounds(), {704, 36, 232, 84}}},
    };
    for (const auto& [what, rects] : table)
        EXPECT_EQ (rects.first, rects.second) << what;

    // The bubble's pointer is measured from the bubble's own left edge: 704 + 192 = 896, the
    // middle of the 20 px help button that starts at 886. If either of them moves, this offset has
    // to follow.
    EXPECT_FLOAT_EQ (e.helpHint.pointerX, 192.0f);
    // A fresh processor is in sample mode, where START is shown and DRAW is hidden. The next test
    // checks the opposite arrangement.
    EXPECT_TRUE (e.clickStartKnob.slider.isVisible());
    EXPECT_FALSE (e.drawButton.isVisible());
    EXPECT_EQ (e.knobs.size(), 22u);
    EXPECT_EQ (e.curveKnobs.size(), 13u);
}

// In sample mode the first knob row has four places of 76 px. Here START and LENGTH disappear,
// GAIN and PITCH keep the places at 338 and 414, and SAVE and DRAW use the freed right half. SAVE
// moves up by 96 px, from 613 to 517, which is exactly the distance between the two caption rows
// at 572 and 668.
TEST_F (EditorTest, SynthesisModeFoldsTheClickColumn)
{
    // The choice is set directly in the processor, so the test runs the layout itself with
    // resized(), where visibility and places in the click column are worked out again.
    processor->importChoice = 1;
    editor->resized();
    auto& e = *editor;

    EXPECT_FALSE (e.clickStartKnob.slider.isVisible());
    EXPECT_FALSE (e.clickLengthKnob.nameLabel.isVisible());
    EXPECT_FALSE (e.modeButton.isVisible()) << "no source: nothing to switch back to";
    EXPECT_TRUE (e.drawButton.isVisible());
    // GAIN and PITCH share the left half of the first row; SAVE and DRAW sit beside them.
    EXPECT_EQ (e.clickGainKnob.nameLabel.getBounds(), juce::Rectangle<int> (338, 572, 76, 14));
    EXPECT_EQ (e.clickPitchKnob.nameLabel.getBounds(), juce::Rectangle<int> (414, 572, 76, 14));
    EXPECT_EQ (e.clickHpKnob.nameLabel.getBounds(), juce::Rectangle<int> (338, 668, 76, 14));
    EXPECT_EQ (e.saveClickButton.getBounds(), juce::Rectangle<int> (502, 517, 60, 26));
    EXPECT_EQ (e.drawButton.getBounds(), juce::Rectangle<int> (570, 517, 60, 26));
    // Without the switch the click box reaches further right.
    EXPECT_EQ (e.nextClickButton.getBounds().getRight(), 642);
}

// Compares the texts as the user reads them. Some rows join several captions into one string, so a
// failure there can come from any of the controls joined. Captions outside ASCII are built through
// CharPointer_UTF8, because a plain char pointer is not read as UTF-8 by juce::String.
TEST_F (EditorTest, CaptionsAndTooltipsAreTheWindowsOwn)
{
    auto& e = *editor;
    const std::pair<juce::String, juce::String> captions[] = {
        {e.initButton.getButtonText(), "INIT"},
        {e.importButton.getButtonText(), "IMPORT"},
        {e.playButton.getButtonText(), "PLAY"},
        {e.savePresetButton.getButtonText(), "SAVE"},
        {e.prevPresetButton.getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xb9"))},
        {e.nextClickButton.getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xba"))},
        {e.exportButton.getButtonText(), "EXPORT"},
        {e.pitchTab.getButtonText() + e.ampTab.getButtonText() + e.clickTab.getButtonText() + e.distTab.getButtonText() + e.harmTab.getButtonText(),
            "PITCHAMPCLICKDISTHARM"},
        {e.lengthLabel.getText(), "LENGTH"},
        {e.lengthValueLabel.getText(), "600 ms"},
        {e.keytrackToggle.getButtonText(), "KEYTRACK"},
        {e.rootLabel.getText(), "ROOT"},
        {e.zeroCentsButton.getButtonText(), "0 CT"},
        {e.oscToggle.getButtonText(), "OSC"},
        {e.noiseToggle.getButtonText(), "NOISE"},
        {e.clickToggle.getButtonText(), "CLICK"},
        {e.modeButton.getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92 SYNTH"))},
        {e.drawButton.getButtonText(), "DRAW"},
        {e.saveClickButton.getButtonText(), "SAVE"},
        {e.sizeButton.getButtonText(), "100%"},
        {e.punchFader.nameLabel.getText() + e.bodyFader.nameLabel.getText() + e.tailFader.nameLabel.getText(), "PUNCHBODYTAIL"},
        {e.presetBox.getTextWhenNothingSelected(), "Preset"},
        {e.presetBox.getTextWhenNoChoicesAvailable(), "No presets"},
        {e.clickBox.getTextWhenNothingSelected(), "Built-in click"},
        {e.fxTypeBox.getItemText (0) + "," + e.fxTypeBox.getItemText (5), "Dist off,Analog"},
        {e.initNotice.message.getText(), "INIT starts a clean kick.\nEverything is reset, including the undo history. Continue?"},
        {e.initNotice.primaryButton.getButtonText() + "/" + e.initNotice.toggle.getButtonText(), "RESET/Don't ask again"},
        {e.drawNotice.toggle.getButtonText(), "Don't show this again"},
    };
    for (const auto& [actual, expected] : captions)
        EXPECT_EQ (actual, expected);

    // Joining the captions in list order checks their number, wording and sequence in one
    // comparison. GAIN, PITCH, HP, LP and LENGTH cannot be told apart by caption without their
    // place in the list; the parameter ids checked further down follow the same order.
    juce::StringArray knobCaptions;
    for (auto* k : e.knobs)
        knobCaptions.add (k->nameLabel.getText());
    EXPECT_EQ (knobCaptions.joinIntoString (" "),
        "HARM DRIVE PHASE GAIN H2 H3 H4 PITCH GAIN PITCH START LENGTH HP LP AMOUNT MIX GAIN HP LP VELO OUTPUT SHAPE");

    // The knob groups and stage faders have their own table below.
    const std::pair<juce::SettableTooltipClient*, const char*> tips[] = {
        {&e.playButton, "Play the kick."},
        {&e.initButton, "INIT: start a clean kick (one sine on C1 with an empty click to draw in). Resets everything, including the undo history."},
        {&e.importButton, "Import a kick sample: the sub becomes the pitch and amp curves, the top goes to the click layer. Same as dropping a WAV on the window."},
        {&e.undoButton, "Undo (cmd+Z)"},
        {&e.redoButton, "Redo (cmd+shift+Z)"},
        {&e.presetBox, "Presets: factory presets and your own (user presets live in your Presets folder)."},
        {&e.savePresetButton, "Save the kick as a preset. Type a name; Folder/Name makes a category. A preset called Default is the start of every new instance."},
        {&e.prevPresetButton, "Previous preset"},
        {&e.nextPresetButton, "Next preset"},
        {&e.prevClickButton, "Previous click"},
        {&e.nextClickButton, "Next click"},
        {&e.pitchTab, "PITCH curve of the sine. Double-click: add a point. Drag: move. Right-click: Phase lock / Keytrack from here / Set value / Simplify. Right-click twice on a point: type a note, cents or Hz. Double-click a point or backspace: delete."},
        {&e.ampTab, "AMP curve of the sine."},
        {&e.clickTab, "CLICK: amp curve of the click layer."},
        {&e.distTab, "Curve over time for the distortion mix (scales the MIX knob)"},
        {&e.harmTab, "Curve over time for the harmonics (scales the HARM knob)"},
        {&e.rootValueLabel, "Root note of the kick. Double-click to type a note (F1, G#0) or a frequency in Hz."},
        {&e.zeroCentsButton, "Snap the root to exactly 0 cents"},
        {&e.lengthSlider, "LENGTH of the kick in ms. Points keep their time in ms. Longer: the sine runs on to the new end, then shape the tail with AMP."},
        {&e.lengthValueLabel, "Length of the kick in ms."},
        {&e.keytrackToggle, "KEYTRACK: the kick follows the MIDI note (C3 plays it as it is). Right-click a pitch point for 'Keytrack from here': the thump before that point keeps its pitch, only the tail follows the key."},
        {&e.oscToggle, "Sine oscillator on/off."},
        {&e.clickToggle, "Click layer on/off."},
        {&e.clickBox, "Click / top layer. Built-in click, your Clicks folder, or the top of an imported kick. Drop WAVs in the Clicks folder to build a library."},
        {&e.modeButton, "SYNTHESIS: the kick as it sounds now becomes one oscillator plus a click layer (with an imported kick: re-analyse). SAMPLE: back to the sample."},
        {&e.saveClickButton, "Save the current click as a WAV in your Clicks folder (Folder/Name makes a category). It then shows up in the click list."},
        {&e.drawButton, "Draw the click's waveform. Zoomed in on the first milliseconds, drag over the waveform: what you draw is exactly what plays. The difference goes into the click, the body sine stays in phase. Undo takes a stroke back."},
        {&e.fxTypeBox, "FX: Soft, Hard, Tube, Fold or Analog (asymmetric tube-like clipper with a touch of noise)."},
        {&e.noiseToggle, "Analog: a touch of vintage noise, on or off"},
        {&e.exportButton, "Click: save as WAV.  Drag: drop straight into your DAW."},
        {&e.sizeButton, "Interface size (50-150 %)"},
        {&e.helpToggle, "HELP: hold the mouse still on a control for a short explanation. Click to switch the help texts off or on."},
    };
    for (auto [client, tip] : tips)
        EXPECT_EQ (client->getTooltip(), juce::String (tip)) << tip;

    // Checked by its ending here; the full text is compared in the table test for knobs and
    // faders.
    EXPECT_TRUE (e.shapeKnob.slider.getTooltip().endsWith (". Last stage of the chain.  Click to draw its curve over the kick (starts on the knob)."));
    EXPECT_TRUE (e.shapeKnob.nameLabel.getTooltip().isEmpty()) << "the SHAPE tip sits on its slider only";
}

// Pressing a knob must do two things before any movement: store one undo step and bring up the
// curve that belongs to the knob. Knobs with a tab of their own subject open that tab; the
// thirteen others open mode 5 with their own index, 0 to 12.
TEST_F (EditorTest, KnobPressesTakeOneStepAndSwitchTheCurveView)
{
    auto& e = *editor;
    // curveIndex is -1 for controls that open one of the five tabs, as no single knob's curve is
    // then on show.
    struct Case
    {
        juce::Slider* slider;
        int mode, curveIndex;
    };
    // Curve tabs 0 PITCH, 1 AMP, 2 CLICK, 3 DIST, 4 HARM; mode 5 is a knob's own curve.
    const Case cases[] = {
        {&e.harmKnob.slider, 4, -1},
        {&e.oscGainKnob.slider, 1, -1},
        {&e.veloKnob.slider, 1, -1},
        {&e.pitchKnob.slider, 0, -1},
        {&e.phaseKnob.slider, 0, -1},
        {&e.mixKnob.slider, 3, -1},
        {&e.clickGainKnob.slider, 2, -1},
        {&e.clickStartKnob.slider, 2, -1},
        {&e.clickLengthKnob.slider, 2, -1},
        {&e.driveKnob.slider, 5, 0},
        {&e.h2Knob.slider, 5, 1},
        {&e.h3Knob.slider, 5, 2},
        {&e.h4Knob.slider, 5, 3},
        {&e.clickPitchKnob.slider, 5, 4},
        {&e.clickHpKnob.slider, 5, 5},
        {&e.clickLpKnob.slider, 5, 6},
        {&e.amountKnob.slider, 5, 7},
        {&e.fxGainKnob.slider, 5, 8},
        {&e.fxHpKnob.slider, 5, 9},
        {&e.fxLpKnob.slider, 5, 10},
        {&e.shapeKnob.slider, 5, 11},
        {&e.outputKnob.slider, 5, 12},
        {&e.punchFader.slider, 1, -1},
        {&e.bodyFader.slider, 1, -1},
        {&e.tailFader.slider, 1, -1},
    };
    for (const auto& c : cases)
    {
        // Each press starts from another view, so the switch itself is seen.
        e.selectCurveTab (c.mode == 3 ? 0 : 3);
        // Reset by hand so that an index left by the previous row cannot pass for a result. After
        // this, a mode 5 row has to set its own index and a tab row has to leave -1 in place.
        e.envelopeEditor.curveIndex = -1;
        const auto before = processor->undoStack.size();
        // Start and end are the same point: a press and release without movement. The undo step is
        // therefore expected for the press itself, even though the value does not change.
        drag (*c.slider, {10.0f, 10.0f}, {10.0f, 10.0f});
        EXPECT_EQ (processor->undoStack.size(), before + 1);
        EXPECT_EQ (e.envelopeEditor.getMode(), c.mode);
        EXPECT_EQ (e.envelopeEditor.curveIndex, c.curveIndex);
        // The tab buttons have to follow a view change that came from a knob. AMP is lit for the
        // rows with mode 1, such as VELO and the three stage faders, and dark for the others.
        EXPECT_EQ (e.ampTab.getToggleState(), c.mode == 1);
    }

    // The length slider takes its step without touching the view.
    e.selectCurveTab (3);
    const auto before = processor->undoStack.size();
    // The slider is 516 x 26, so y 13 is its middle line and the drag moves 100 px to the right
    // along it.
    drag (e.lengthSlider, {100.0f, 13.0f}, {200.0f, 13.0f});
    EXPECT_EQ (processor->undoStack.size(), before + 1);
    EXPECT_EQ (e.envelopeEditor.getMode(), 3);
    EXPECT_NE (processor->getParameterValue ("length"), 600.0f);
    // The label shows the slider's value cut to a whole number, so the expectation uses the same
    // integer cast instead of rounding.
    EXPECT_EQ (e.lengthValueLabel.getText(), juce::String ((int) e.lengthSlider.getValue()) + " ms");
}

TEST_F (EditorTest, DoubleClickResetIsOneUndoStepOnEverySlider)
{
    // The framework resets a bound slider to its parameter's default on a double-click, sent as
    // down, up, down (2 clicks), up, then the double-click: one gesture, one step.
    auto& e = *editor;
    // The moved value has to differ from the default in each row, or a reset that did nothing
    // would look like one that worked.
    struct Case
    {
        juce::Slider* slider;
        const char* id;
        float moved, byDefault;
    };
    const Case cases[] = {
        {&e.driveKnob.slider, "oscDrive", 0.7f, 0.0f},
        {&e.outputKnob.slider, "outGain", 4.0f, -2.0f},
        {&e.lengthSlider, "length", 1500.0f, 600.0f},
        {&e.keyBar.glideSlider, "glide", 300.0f, 50.0f},
        {&e.tailFader.slider, "tailGain", -6.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        // Moves the parameter away from its default from the processor's side. The pumping that
        // follows gives the window time to take the value over before the gesture starts.
        processor->setParameterValue (c.id, c.moved);
        testing_helpers::pumpMessages (20);
        // Read after the value was moved, so the difference below counts what the double-click
        // adds and nothing from the preparation.
        const auto before = processor->undoStack.size();
        doubleClick (*c.slider, {5.0f, 5.0f});
        EXPECT_NEAR (processor->getParameterValue (c.id), c.byDefault, 1e-3f) << c.id;
        EXPECT_EQ (processor->undoStack.size(), before + 1) << c.id;
        // Undo has to land on the value held before the first of the two presses, for example 0.7
        // for oscDrive. This shows that the one step was taken at the start of the gesture and not
        // between the clicks.
        processor->undo();
        EXPECT_NEAR (processor->getParameterValue (c.id), c.moved, 1e-3f) << c.id;
    }
}

// Sends a press and a drag with no release, then destroys the window while the gesture is open.
// The listener sits on the parameter, which belongs to the processor, so it can still count the
// end that the closing window sends. A knob, a stage fader and the length slider are tried in
// turn.
TEST_F (EditorTest, ClosingTheWindowMidDragEndsTheHostGesture)
{
    // A host that counts gestures: a drag cut short by the window closing must not leave the
    // parameter touched (automation would stay in write).
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        // The conditional picks the counter itself, not a copy of it, so the increment goes to
        // begins on true and to ends on false.
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
        int begins = 0, ends = 0;
    };
    for (const char* id : {"oscDrive", "tailGain", "length"})
    {
        SCOPED_TRACE (id);
        // The first round uses the fixture's window; each round closes its window, so the later
        // ones open a new one here.
        if (editor == nullptr)
            editor = std::make_unique<TamblorEditor> (*processor);
        const juce::String which (id);
        // The cast gives the branches a common type so that the reference can bind to the control
        // itself. The reference is dead once the window is closed below; after that, only the
        // parameter and the counters may be used.
        juce::Slider& slider = which == "oscDrive" ? editor->driveKnob.slider
                               : which == "tailGain" ? (juce::Slider&) editor->tailFader.slider
                                                     : editor->lengthSlider;
        Gestures gestures;
        auto* parameter = processor->parameters.getParameter (id);
        parameter->addListener (&gestures);

        slider.mouseDown (mouseEvent (slider, {10.0f, 10.0f}, {10.0f, 10.0f}));
        slider.mouseDrag (mouseEvent (slider, {14.0f, 2.0f}, {10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier, 1, true));
        // Proves that the gesture is really open at this point. Without it, a begin and end sent
        // together would satisfy the check after closing.
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 0);
        editor.reset();
        EXPECT_EQ (gestures.ends, 1);
        // The listener is a local of this round and the parameter outlives it, so it has to be
        // taken off before the round ends. Otherwise the parameter would keep a pointer to a
        // destroyed object.
        parameter->removeListener (&gestures);
    }

    // A drag that ended on its own is not ended twice.
    editor = std::make_unique<TamblorEditor> (*processor);
    Gestures gestures;
    auto* drive = processor->parameters.getParameter ("oscDrive");
    drive->addListener (&gestures);
    drag (editor->driveKnob.slider, {10.0f, 10.0f}, {10.0f, 0.0f});
    // This drag included its release, so the window has no open gesture left to end. The counts
    // have to stay at 1 and 1 after it closes.
    editor.reset();
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    drive->removeListener (&gestures);
}

TEST_F (EditorTest, FramePixelsAreTheWindowsOwnColours)
{
    // Header gradient ends, the two column dividers with the background beside them.
    const auto image = snapshot();
    // Allows a difference of 2 per colour channel, which absorbs rounding in the gradient. Alpha
    // is not compared. Neighbouring colours in the table lie much further apart: 0xff3a3e44 and
    // 0xff26282c differ by 20 in red.
    const auto near = [] (juce::Colour a, juce::uint32 expected)
    {
        const juce::Colour b (expected);
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
               && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };
    // The dividers stand in the middle of the 20 px gaps between columns: 318 to 338 gives x 328
    // and 642 to 662 gives x 652. The pixels on either side must show the background again, which
    // pins each line to a width of one pixel.
    const struct
    {
        int x, y;
        juce::uint32 expected;
    } pixels[] {
        {5, 0, 0xff3b3e44},   // header gradient, top
        {5, 43, 0xff2a2d31},  // header gradient, bottom
        {5, 44, 0xff17181b},  // line under the header
        {328, 600, 0xff3a3e44}, // divider left of the click column
        {652, 600, 0xff3a3e44}, // divider left of the FX column
        {327, 600, 0xff26282c},
        {329, 600, 0xff26282c},
        {651, 600, 0xff26282c},
        {653, 600, 0xff26282c},
    };
    for (const auto& p : pixels)
        EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), p.expected))
            << p.x << "," << p.y << ": " << image.getPixelAt (p.x, p.y).toDisplayString (true);
}

// Each host-side change must raise the counter by exactly one, counted on the thread that made the
// change. There is no pumping between a change and its check, so a count posted to the message
// thread would arrive too late and fail here.
TEST_F (EditorTest, HostParameterChangeReachesTheChangeCounter)
{
    // oscGain is not one the processor itself listens to: only the window counts it.
    const auto before = processor->changeCounter.load();
    // The parameter belongs to the processor, so this pointer stays usable after the window is
    // closed further down.
    auto* gain = processor->parameters.getParameter ("oscGain");
    // The values used in turn, 0.9, 0.2 and 0.5, differ from one another, so no later call merely
    // repeats the value set before it.
    gain->setValueNotifyingHost (0.9f);
    EXPECT_EQ (processor->changeCounter.load(), before + 1);

    // From another thread too, as host automation arrives.
    std::thread host ([gain]
        { gain->setValueNotifyingHost (0.2f); });
    // Joining finishes the other thread's call before the counter is read, so the check cannot run
    // ahead of it.
    host.join();
    EXPECT_EQ (processor->changeCounter.load(), before + 2);

    // The list has one entry per processor parameter. A parameter added to the processor but not
    // listened to shows up here as a difference in size.
    EXPECT_EQ (editor->listenedParameterIds.size(), processor->getParameters().size());
    EXPECT_EQ (editor->listenedParameterIds[0], "length");

    // Gone with the window: no listener is left behind.
    editor.reset();
    gain->setValueNotifyingHost (0.5f);
    EXPECT_EQ (processor->changeCounter.load(), before + 2);
}

// Samples places that the layout keeps free of controls for exact colours, and counts light pixels
// where text belongs. The counts are low minimums, so a change in font rendering does not fail
// them but missing text does.
TEST_F (EditorTest, WindowSnapshotHasTextAndTheBackground)
{
    const auto image = snapshot();
    ASSERT_EQ (image.getWidth(), 980);

    // The curve editor ends at y 448 and the columns start at 460, so row 454 lies in the middle
    // of the gap.
    EXPECT_EQ (image.getPixelAt (500, 454), juce::Colour (0xff26282c)) << "the gap under the curve editor";
    EXPECT_EQ (image.getPixelAt (490, 700), juce::Colour (0xff222428)) << "the footer";
    EXPECT_EQ (image.getPixelAt (500, 690), juce::Colour (0xff17181b)) << "the footer's top line";
    EXPECT_EQ (image.getPixelAt (500, 44), juce::Colour (0xff17181b)) << "the header's bottom line";

    EXPECT_GT (lightPixels (image, {16, 10, 120, 24}), 0) << "title";
    EXPECT_GT (lightPixels (image, {14, 54, 62, 26}), 15) << "PITCH tab";
    EXPECT_GT (lightPixels (image, {14, 660, 304, 24}), 40) << "OSC column captions";
    EXPECT_GT (lightPixels (image, {666, 460, 36, 24}), 10) << "FX caption";
    // Uses a lower threshold of 0.35, since dimmed text may stay under the default 0.5. The
    // footer's own fill, 0xff222428, has a brightness of about 0.16 and is still not counted.
    EXPECT_GT (lightPixels (image, {14, 690, 200, 34}, 0.35f), 20) << "version, in dimmed grey";

    // The active tab's accent bar.
    EXPECT_EQ (image.getPixelAt (40, 79), Theme::accent());
}

// Compares the footer before and after a message. The message has to appear in the middle part,
// leave the left end as it was, and be cleared by the first timer call after its time is up.
TEST_F (EditorTest, StatusMessageReplacesTheWordmarkForAWhile)
{
    const auto quiet = snapshot();
    editor->showStatus ("IMPORT FAILED: CANNOT READ THIS FILE");
    const auto shown = snapshot();

    int orange = 0;
    for (int y = 690; y < 724; ++y)
        for (int x = 200; x < 780; ++x)
        {
            const auto c = shown.getPixelAt (x, y);
            // Picks out a warm colour by strong red with weak blue. The greys of the window fail
            // it, because their red and blue are close together: 0xff9aa0a6 has red 154 but blue
            // 166.
            orange += (c.getRed() > 150 && c.getBlue() < 140) ? 1 : 0;
        }
    EXPECT_GT (orange, 50);
    EXPECT_EQ (lightPixels (shown, {0, 690, 199, 34}), lightPixels (quiet, {0, 690, 199, 34})) << "200 px kept clear";

    // Puts the expiry one millisecond into the past and calls the timer by hand, so the test need
    // not wait for the real display time.
    editor->statusExpiryMs = juce::Time::currentTimeMillis() - 1;
    editor->timerCallback();
    EXPECT_TRUE (editor->statusText.isEmpty());
}

// Works without the fixture because it decides itself when processor and windows are created and
// destroyed. The temporary home has to be set up before the processor exists.
TEST (EditorLifetime, OpenCloseRepeatedlyTwoInARowAndProcessorRightAfter)
{
    useTemporaryHome();
    auto processor = std::make_unique<TamblorProcessor>();
    for (int i = 0; i < 6; ++i)
    {
        // The caller owns the window it gets. createEditorIfNeeded hands back a window that is
        // still open instead of making another, so it matters that this pointer closes the window
        // at the end of each round.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<TamblorEditor*> (editor.get()), nullptr);
        testing_helpers::pumpMessages (60); // the timer runs
    }

    // Two editors on one processor, one after the other, the first still open.
    auto first = std::make_unique<TamblorEditor> (*processor);
    // Built directly, because createEditorIfNeeded would not give a second window beside an open
    // one.
    auto second = std::make_unique<TamblorEditor> (*processor);
    // Closing the first window must remove its own listener and leave the second one's in place. A
    // count of 0 below would mean that both were removed, and 2 that the closed window is still
    // being called.
    first.reset();
    const auto before = processor->changeCounter.load();
    processor->parameters.getParameter ("oscGain")->setValueNotifyingHost (0.3f);
    EXPECT_EQ (processor->changeCounter.load(), before + 1) << "exactly the second editor listens";
    second.reset();

    // The processor goes right after its editor.
    auto last = std::make_unique<TamblorEditor> (*processor);
    testing_helpers::pumpMessages (20);
    last.reset();
    processor.reset();
    // Runs whatever is still queued after both objects are gone, so a callback that wrongly refers
    // to them would come up inside this test.
    testing_helpers::pumpMessages (20);
}

TEST_F (EditorTest, ControlsAreBoundToTheirParameters)
{
    auto& e = *editor;
    juce::StringArray ids;
    // A knob without a parameter is written as a dash, so it appears in the compared string at its
    // place instead of stopping the test on a null pointer.
    for (auto* k : e.knobs)
        ids.add (k->parameter != nullptr ? k->parameter->paramID : "-");
    EXPECT_EQ (ids.joinIntoString (" "), "oscHarm oscDrive oscPhase oscGain oscH2 oscH3 oscH4 pitchOffset clickGain "
                                         "clickPitch clickStart clickLength clickHP clickLP distAmt distMix distGain "
                                         "distHP distLP velocity outGain eqShape");

    juce::StringArray curveIds;
    // Each entry pairs a knob with its index in paramCurveIds, the number the curve editor uses to
    // pick a knob's curve. If the two lists fell out of step, pressing one knob would open the
    // curve of another.
    for (auto [knob, index] : e.curveKnobs)
    {
        EXPECT_EQ (knob->parameter->paramID, juce::String (paramCurveIds[(size_t) index]));
        curveIds.add (knob->parameter->paramID);
    }
    EXPECT_EQ (curveIds.size(), 13);

    // Host-side changes reach the switches and the FX box through their attachments.
    processor->setParameterValue ("keytrack", 1.0f);
    processor->setParameterValue ("oscOn", 0.0f);
    processor->setParameterValue ("fxType", 5.0f);
    processor->setParameterValue ("punchGain", -6.0f);
    testing_helpers::pumpMessages (50);
    EXPECT_TRUE (e.keytrackToggle.getToggleState());
    EXPECT_FALSE (e.oscToggle.getToggleState());
    // Item ids in a ComboBox start at 1, because 0 means that nothing is selected. Choice index 5
    // of the parameter is therefore item id 6, and id 3 below sets the parameter to 2.
    EXPECT_EQ (e.fxTypeBox.getSelectedId(), 6);
    EXPECT_EQ (e.fxTypeBox.getText(), "Analog");
    EXPECT_NEAR (e.punchFader.slider.getValue(), -6.0, 1e-4);

    // And the other way: the user's choice in the box sets the parameter.
    e.fxTypeBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->getParameterValue ("fxType"), 2.0f);
}

// Every knob group and stage fader against its caption, its tooltip and its parameter, written out
// here. The binding is checked both ways with a different value per parameter, so two controls
// that trade parameters (or tips) fail on their own line.
TEST_F (EditorTest, EveryKnobAndFaderHasItsCaptionTooltipAndParameter)
{
    auto& e = *editor;
    // tip may be null, which skips the three tooltip checks for that row. SHAPE uses this because
    // its value and caption labels carry no tip; its slider is checked separately after the loop.
    struct KnobRow
    {
        const char* what;
        TamblorEditor::Knob* knob;
        const char* caption;
        const char* parameterId;
        const char* tip;
    };
    const KnobRow knobs[] = {
        {"HARM", &e.harmKnob, "HARM", "oscHarm",
            "HARM: amount of harmonics (H2 / H3 / H4 set the mix). Has its own curve over time: the HARM tab."},
        {"DRIVE", &e.driveKnob, "DRIVE", "oscDrive",
            "DRIVE: soft saturation of the sine itself, before the FX. Click: draw it as a curve over time."},
        {"PHASE", &e.phaseKnob, "PHASE", "oscPhase",
            "PHASE: start phase of the sine (0..1). Changes how the sine starts at the attack."},
        {"osc GAIN", &e.oscGainKnob, "GAIN", "oscGain",
            "Sine level."},
        {"H2", &e.h2Knob, "H2", "oscH2",
            "Second harmonic (one octave up), scaled by HARM. Click: curve over time."},
        {"H3", &e.h3Knob, "H3", "oscH3",
            "Third harmonic, scaled by HARM. Click: curve over time."},
        {"H4", &e.h4Knob, "H4", "oscH4",
            "Fourth harmonic, scaled by HARM. Click: curve over time."},
        {"PITCH", &e.pitchKnob, "PITCH", "pitchOffset",
            "PITCH: transposes the whole pitch curve (semitones). ROOT shows the result; 0 CT snaps it to a note."},
        {"click GAIN", &e.clickGainKnob, "GAIN", "clickGain",
            "Click level."},
        {"click PITCH", &e.clickPitchKnob, "PITCH", "clickPitch",
            "Click pitch (semitones); the click's length in ms stays the same. Click: curve over time."},
        {"START", &e.clickStartKnob, "START", "clickStart",
            "START: skips the beginning of the click with a short fade-in. Fine near the start (0.03 = 0.1 % of the click), 1 = the end."},
        {"click LENGTH", &e.clickLengthKnob, "LENGTH", "clickLength",
            "LENGTH: how much of the click plays, fading out to the end point."},
        {"click HP", &e.clickHpKnob, "HP", "clickHP",
            "HP: high-pass on the whole kick, last in the chain. Click: draw it as a curve over time."},
        {"click LP", &e.clickLpKnob, "LP", "clickLP",
            "LP: low-pass on the whole kick, last in the chain. Click: draw it as a curve over time."},
        {"AMOUNT", &e.amountKnob, "AMOUNT", "distAmt",
            "AMOUNT: drive of the FX. Click: curve over time."},
        {"MIX", &e.mixKnob, "MIX", "distMix",
            "MIX: dry / FX balance. Has its own curve over time: the DIST tab."},
        {"FX GAIN", &e.fxGainKnob, "GAIN", "distGain",
            "GAIN: level of the FX signal. Click: curve over time."},
        {"FX HP", &e.fxHpKnob, "HP", "distHP",
            "HP on the FX signal only, before MIX: keep just the highs of the distortion and blend them in with MIX. Click: curve over time."},
        {"FX LP", &e.fxLpKnob, "LP", "distLP",
            "LP on the FX signal only, before MIX: tame the highs of the distortion, the dry kick stays untouched. Click: curve over time."},
        {"VELO", &e.veloKnob, "VELO", "velocity",
            "VELO: how much MIDI velocity changes the level."},
        {"OUTPUT", &e.outputKnob, "OUTPUT", "outGain",
            "OUTPUT: master level."},
        {"SHAPE", &e.shapeKnob, "SHAPE", "eqShape", nullptr},
    };

    // Knobs, stage faders and the length slider are gathered in one list of 22 + 3 + 1 = 26 rows.
    // The two binding loops below then treat them alike, and a row's index decides its test value.
    struct SliderRow
    {
        const char* what;
        juce::Slider* slider;
        const char* parameterId;
    };
    std::vector<SliderRow> sliders;
    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.what);
        EXPECT_EQ (k.knob->nameLabel.getText(), juce::String (k.caption));
        if (k.tip != nullptr)
        {
            EXPECT_EQ (k.knob->slider.getTooltip(), juce::String (k.tip));
            EXPECT_EQ (k.knob->valueLabel.getTooltip(), juce::String (k.tip));
            EXPECT_EQ (k.knob->nameLabel.getTooltip(), juce::String (k.tip));
        }
        sliders.push_back ({k.what, &k.knob->slider, k.parameterId});
    }
    EXPECT_EQ (e.shapeKnob.slider.getTooltip(),
        "Shape: a flat tilt around 800 Hz, up to +/-10 dB. Up = brighter, down = darker. Last stage of the chain."
        "  Click to draw its curve over the kick (starts on the knob).");
    EXPECT_TRUE (e.shapeKnob.valueLabel.getTooltip().isEmpty());

    const struct
    {
        TamblorEditor::RegionFader* fader;
        const char* caption;
        const char* parameterId;
        const char* tip;
    } faders[] = {
        {&e.punchFader, "PUNCH", "punchGain",
            "PUNCH: gain (dB) of the part where the pitch sweeps down to the BODY boundary (262 Hz by default). Right-click: type the Hz where the attack ends and PUNCH starts. Double-click the strip above the curve: 0 dB."},
        {&e.bodyFader, "BODY", "bodyGain",
            "BODY: gain (dB) below the PUNCH boundary (262 Hz) until the BODY boundary (65 Hz). Right-click: type the Hz where PUNCH ends and BODY starts."},
        {&e.tailFader, "TAIL", "tailGain",
            "TAIL: gain (dB) of the tail. Right-click: type the Hz where BODY ends and TAIL starts (65 Hz by default)."},
    };
    for (const auto& f : faders)
    {
        SCOPED_TRACE (f.caption);
        EXPECT_EQ (f.fader->nameLabel.getText(), juce::String (f.caption));
        EXPECT_EQ (f.fader->slider.getTooltip(), juce::String (f.tip));
        EXPECT_EQ (f.fader->nameLabel.getTooltip(), juce::String (f.tip));
        sliders.push_back ({f.caption, &f.fader->slider, f.parameterId});
    }
    // The length slider is neither a knob nor a fader and is added by hand, so that its binding is
    // tested together with the others.
    sliders.push_back ({"length slider", &e.lengthSlider, "length"});

    auto parameter = [this] (const char* id) { return processor->parameters.getParameter (id); };

    // Host to control: each parameter at its own position along its range.
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        auto* p = parameter (sliders[i].parameterId);
        // Stops the test here, because the next line uses the pointer; an unknown id in the tables
        // gives a null.
        ASSERT_NE (p, nullptr) << sliders[i].parameterId;
        // Spreads the rows over the normalised range: row 0 gets 0.12 and row 25 gets 0.12 + 0.775
        // = 0.895. Neighbours lie 0.031 apart, well beyond the tolerance of 0.004 used below. With
        // many more rows the value would pass 1.0, so the step would have to shrink.
        p->setValueNotifyingHost (0.12f + 0.031f * (float) i);
    }
    testing_helpers::pumpMessages (20);
    // Compares positions along the range instead of values, because the parameters have different
    // units and ranges. It also shows that slider and parameter share the same curve between their
    // ends.
    for (const auto& s : sliders)
        EXPECT_NEAR (s.slider->valueToProportionOfLength (s.slider->getValue()), parameter (s.parameterId)->getValue(), 0.004)
            << s.what;

    // Control to host, in the other order of positions.
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        const auto& s = sliders[i];
        // Runs downwards, from 0.9 for row 0 to 0.9 - 0.725 = 0.175 for row 25, so the order of
        // positions is the reverse of the first pass.
        const auto target = 0.9 - 0.029 * (double) i;
        // The synchronous notification carries the change to the parameter inside this call, so
        // the checks need no pumping.
        s.slider->setValue (s.slider->proportionOfLengthToValue (target), juce::sendNotificationSync);
        EXPECT_NEAR (parameter (s.parameterId)->getValue(), s.slider->valueToProportionOfLength (s.slider->getValue()), 0.004)
            << s.what;
        // Wider than the check before it, because a slider can snap the requested position to its
        // own step. The tight check therefore compares with where the slider really landed, and
        // this one with the target.
        EXPECT_NEAR (parameter (s.parameterId)->getValue(), target, 0.03) << s.what;
    }

    // The switches, one at a time: only the switch of the parameter that moved follows it, and a
    // click on a switch moves only its own parameter.
    const std::pair<juce::ToggleButton*, const char*> switches[] = {
        {&e.keytrackToggle, "keytrack"},
        {&e.oscToggle, "oscOn"},
        {&e.clickToggle, "clickOn"},
        {&e.noiseToggle, "fxNoise"},
    };
    for (const auto& [on, onId] : switches)
    {
        // Starts each round with all four parameters off, so the one switched on next is the
        // single difference the buttons can show.
        for (const auto& [b, id] : switches)
            parameter (id)->setValueNotifyingHost (0.0f);
        parameter (onId)->setValueNotifyingHost (1.0f);
        testing_helpers::pumpMessages (20);
        for (const auto& [b, id] : switches)
            EXPECT_EQ (b->getToggleState(), b == on) << onId << " set, " << id << "'s switch";

        // If this switch were bound to a different parameter, the one set to 1 above would stay at
        // 1 and fail the loop that follows.
        on->setToggleState (false, juce::sendNotificationSync);
        for (const auto& [b, id] : switches)
            EXPECT_EQ (parameter (id)->getValue(), 0.0f) << onId << "'s switch released, " << id;
    }
}

// The colours and fonts the window gives its own controls, written out; the combo boxes take
// theirs from the look and are checked where they are drawn.
TEST_F (EditorTest, ControlsKeepTheirOwnColoursAndFonts)
{
    auto& e = *editor;
    // findColour returns a control's own colour and falls back to the look and feel if it has
    // none. A passing row therefore shows the colour the control ends up with, not where that
    // colour was set.
    const struct
    {
        const char* what;
        juce::Component* control;
        int id;
        juce::uint32 expected;
    } colours[] {
        {"PLAY", &e.playButton, juce::TextButton::buttonColourId, 0xff4cc4a6},
        {"PLAY text", &e.playButton, juce::TextButton::textColourOffId, 0xff10231c},
        {"preset <", &e.prevPresetButton, juce::TextButton::buttonColourId, 0xff2e3136},
        {"preset < text", &e.prevPresetButton, juce::TextButton::textColourOffId, 0xffe8eaed},
        {"preset >", &e.nextPresetButton, juce::TextButton::buttonColourId, 0xff2e3136},
        {"preset > text", &e.nextPresetButton, juce::TextButton::textColourOffId, 0xffe8eaed},
        {"click <", &e.prevClickButton, juce::TextButton::buttonColourId, 0xff2e3136},
        {"click < text", &e.prevClickButton, juce::TextButton::textColourOffId, 0xffe8eaed},
        {"click >", &e.nextClickButton, juce::TextButton::buttonColourId, 0xff2e3136},
        {"click > text", &e.nextClickButton, juce::TextButton::textColourOffId, 0xffe8eaed},
        {"ROOT caption", &e.rootLabel, juce::Label::textColourId, 0xff9aa0a6},
        {"root value", &e.rootValueLabel, juce::Label::textColourId, 0xffe8eaed},
        {"root value editing", &e.rootValueLabel, juce::Label::backgroundWhenEditingColourId, 0xff1b1d20},
        {"root value editing text", &e.rootValueLabel, juce::Label::textWhenEditingColourId, 0xffe8eaed},
        {"LENGTH caption", &e.lengthLabel, juce::Label::textColourId, 0xff9aa0a6},
        {"boundary entry", &e.regionHzEditor, juce::TextEditor::backgroundColourId, 0xff1b1d20},
        {"boundary entry text", &e.regionHzEditor, juce::TextEditor::textColourId, 0xffe8eaed},
        {"boundary entry outline", &e.regionHzEditor, juce::TextEditor::outlineColourId, 0xff4cc4a6},
        {"boundary entry focused", &e.regionHzEditor, juce::TextEditor::focusedOutlineColourId, 0xff4cc4a6},
        {"size text", &e.sizeButton, juce::TextButton::textColourOffId, 0xff9aa0a6},
        {"preset box", &e.presetBox, juce::ComboBox::backgroundColourId, 0xff1b1d20},
        {"click box", &e.clickBox, juce::ComboBox::backgroundColourId, 0xff1b1d20},
        {"FX box", &e.fxTypeBox, juce::ComboBox::backgroundColourId, 0xff1b1d20},
    };
    for (const auto& c : colours)
        EXPECT_EQ (c.control->findColour (c.id).getARGB(), c.expected) << c.what;

    // Only alpha is compared, since the colour channels of a fully transparent fill make no
    // difference on screen. The tabs below are checked the same way.
    EXPECT_EQ (e.sizeButton.findColour (juce::TextButton::buttonColourId).getAlpha(), 0);
    for (auto* tab : {&e.pitchTab, &e.ampTab, &e.clickTab, &e.distTab, &e.harmTab})
    {
        SCOPED_TRACE (tab->getButtonText());
        EXPECT_EQ (tab->findColour (juce::TextButton::buttonColourId).getAlpha(), 0);
        EXPECT_EQ (tab->findColour (juce::TextButton::buttonOnColourId).getAlpha(), 0);
        EXPECT_EQ (tab->findColour (juce::TextButton::textColourOffId).getARGB(), 0xff9aa0a6u);
        EXPECT_EQ (tab->findColour (juce::TextButton::textColourOnId).getARGB(), 0xffe8eaedu);
        // A click must not flip a tab by itself. The lit state belongs to the curve view, so a
        // second click on the active tab would otherwise turn it dark while its curve is still
        // showing.
        EXPECT_FALSE (tab->getClickingTogglesState());
    }

    // Kerning is a fraction of the font height: 0.12 at 10.5 px adds about 1.26 px between
    // letters. Spaced bold text marks the captions, while the values are plain and unspaced.
    const struct
    {
        const char* what;
        juce::Font font;
        float height;
        bool bold;
        float kerning;
    } fonts[] {
        {"ROOT caption", e.rootLabel.getFont(), 10.5f, true, 0.12f},
        {"LENGTH caption", e.lengthLabel.getFont(), 10.5f, true, 0.12f},
        {"root value", e.rootValueLabel.getFont(), 12.0f, false, 0.0f},
        {"length value", e.lengthValueLabel.getFont(), 12.0f, false, 0.0f},
        {"boundary entry", e.regionHzEditor.getFont(), 12.0f, false, 0.0f},
        {"knob value", e.harmKnob.valueLabel.getFont(), 12.0f, false, 0.0f},
        {"knob caption", e.fxLpKnob.nameLabel.getFont(), 10.5f, true, 0.12f},
        {"SHAPE value", e.shapeKnob.valueLabel.getFont(), 10.5f, false, 0.0f},
        {"SHAPE caption", e.shapeKnob.nameLabel.getFont(), 9.5f, true, 0.1f},
        {"stage fader caption", e.bodyFader.nameLabel.getFont(), 8.5f, true, 0.1f},
    };
    for (const auto& f : fonts)
    {
        SCOPED_TRACE (f.what);
        // This is the name stored in the font, not the face the system finally draws with.
        EXPECT_EQ (f.font.getTypefaceName(), "Segoe UI");
        EXPECT_FLOAT_EQ (f.font.getHeight(), f.height);
        EXPECT_EQ (f.font.isBold(), f.bold);
        EXPECT_NEAR (f.font.getExtraKerningFactor(), f.kerning, 1e-6f);
    }

    for (auto* k : e.knobs)
    {
        SCOPED_TRACE (k->nameLabel.getText());
        EXPECT_EQ (k->valueLabel.findColour (juce::Label::textColourId).getARGB(), 0xffe8eaedu);
        EXPECT_EQ (k->nameLabel.findColour (juce::Label::textColourId).getARGB(), 0xff9aa0a6u);
        EXPECT_EQ (k->valueLabel.getJustificationType(), juce::Justification::centred);
        EXPECT_EQ (k->nameLabel.getJustificationType(), juce::Justification::centred);
    }
    EXPECT_EQ (e.tailFader.nameLabel.findColour (juce::Label::textColourId).getARGB(), 0xff9aa0a6u);
    EXPECT_EQ (e.lengthValueLabel.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (e.regionHzEditor.getJustificationType(), juce::Justification::centred);

    // Drawn: the preset box (x 210..370, y 10..34) and the FX box are filled with the well colour,
    // not the panel grey of the buttons beside them.
    const auto image = snapshot();
    // The sample lies 6 px right and 3 px down from the box's corner at (210, 10), the same offset
    // as for the FX box. It has to hit plain fill: an offset on the outline or on the text would
    // read another colour.
    EXPECT_EQ (image.getPixelAt (216, 13).getARGB(), 0xff1b1d20u) << "preset box";
    EXPECT_EQ (image.getPixelAt (e.fxTypeBox.getX() + 6, e.fxTypeBox.getY() + 3).getARGB(), 0xff1b1d20u) << "FX box";
    EXPECT_EQ (image.getPixelAt (378, 14).getARGB(), 0xff2e3136u) << "preset arrow beside it";
}

// Numbers the window shows, at values where truncating and rounding part: the length is
// truncated, a stage boundary offered for typing is rounded with halves away from zero.
TEST_F (EditorTest, ShownNumbersTruncateOrRoundAsEachOneShould)
{
    auto& e = *editor;
    // 700.8 is the row that separates the two ways: truncated it reads 700, rounded it would read
    // 701. 699.2 and 50.0 give the same text either way.
    for (auto [ms, text] : {std::pair {700.8f, "700 ms"}, {699.2f, "699 ms"}, {50.0f, "50 ms"}})
    {
        processor->setParameterValue ("length", ms);
        testing_helpers::pumpMessages (5);
        EXPECT_EQ (e.lengthValueLabel.getText(), juce::String (text)) << ms;
    }

    // Regions 0, 1 and 2 are PUNCH, BODY and TAIL, each with the property that holds its upper
    // boundary. 262.5 and 64.5 are chosen because rounding halves to the even number would give
    // 262 and 64, while 263 and 65 are expected. 262.49 makes sure that values just under a half
    // still go down.
    const struct
    {
        int region;
        const char* property;
        double hz;
        const char* text;
    } boundaries[] {
        {0, "hzAttack", 4000.4, "4000 Hz"},
        {1, "hzPunch", 262.5, "263 Hz"},
        {1, "hzPunch", 262.49, "262 Hz"},
        {2, "hzBody", 64.5, "65 Hz"},
        {2, "hzBody", 65.7, "66 Hz"},
    };
    for (const auto& b : boundaries)
    {
        // Set before the field is opened, because the text is filled in from the stored boundary
        // at that moment.
        processor->setStateProperty (b.property, b.hz);
        e.showRegionHzEditor (b.region);
        EXPECT_EQ (e.regionHzEditor.getText(), juce::String (b.text)) << b.property << " " << b.hz;
        // Hides the field again so that the next row goes through a full opening with its own
        // number.
        e.regionHzEditor.setVisible (false);
    }
}
