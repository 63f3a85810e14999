/*
 * Checks how audio files reach the editor, by file drop, text drop or the import panel, and what
 * each route changes in the processor. The first two tests cover plain functions that judge file
 * names and dropped text; the others share a fixture that builds a processor, an editor on top of
 * it and a scratch folder for good, odd and broken files. A drop on the click area loads the click
 * at once, while a drop on the header only opens the panel with a pending path, and the import
 * runs when one of the panel's buttons is clicked. Button clicks made with triggerClick arrive
 * through the message queue, so the tests pump messages before they look at the result. Undo stack
 * sizes are compared before and after, because a successful load must add one step and a refused
 * one none.
 */
#include "EditorTestHelpers.h"
#include "TestHelpers.h"

#include "editor/AudioFileTypes.h"
#include "editor/TamblorEditor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace editor_test;
using testing_helpers::testDataDir;

namespace
{
juce::File kick (const char* relative) { return testDataDir().getChildFile (relative); }

// Member order matters here: the editor holds a reference to the processor, so it is declared
// after it and, as members die in reverse order, destroyed before it. The scratch folder is
// deleted in the destructor body, while both still exist.
struct ImportTest : ::testing::Test
{
    ImportTest() { useTemporaryHome(); }
    ~ImportTest() override { folder.deleteRecursively(); }

    std::unique_ptr<TamblorProcessor> processor = std::make_unique<TamblorProcessor>();
    std::unique_ptr<TamblorEditor> editor = std::make_unique<TamblorEditor> (*processor);
    const juce::File folder = juce::File::createTempFile ("drops");

    // createTempFile only picks an unused name, so the directory has to be made before a test
    // writes into it. It happens here and not in the constructor because ASSERT macros need a
    // function that returns void.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }

    // Gives valid audio content a name chosen by the test, so that a refusal or a wrong label can
    // only come from the name.
    juce::File copyOfKick (const juce::String& name)
    {
        const auto f = folder.getChildFile (name);
        kick ("kicks/kick01.ogg").copyFileTo (f);
        return f;
    }

    // A PCM WAV header claiming dataBytes of samples, up to a second of tone for the first
    // channel after it, and the file made (sparsely) as long as the header says.
    static void writeWav (const juce::File& f, int channels, int bits, juce::uint32 dataBytes)
    {
        // Bytes for one sample of every channel: 1 channel at 16 bits gives 2, 1000 channels at 32
        // bits give 4000. The header fields and the tone loop both build on it.
        const auto frameBytes = channels * bits / 8;
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // The RIFF size leaves out its own 8 leading bytes. With a 44-byte header that makes 36
        // plus the data, and the truncate below uses the full 44.
        out.writeInt ((int) (dataBytes + 36));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) channels);
        out.writeInt (44100);
        out.writeInt (44100 * frameBytes);
        out.writeShort ((short) frameBytes);
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt ((int) dataBytes);
        // The second limit keeps the buffer near 400000 bytes however wide the frames are. Mono
        // 16-bit gets the full 44100 frames, since 400000 / 2 = 200000 is larger; 4000-byte frames
        // get only 100.
        for (int i = 0; i < juce::jmin (44100, 400000 / frameBytes); ++i)
        {
            out.writeShort ((short) (12000.0 * std::sin (i * 0.05) * std::exp (-i / 8000.0)));
            // Pads the frame after the 2 bytes of tone. For mono 16-bit that is zero bytes; a
            // frame narrower than 2 bytes would make the count wrap around, so callers must pass
            // at least 16 bits in total.
            out.writeRepeatedByte (0, (size_t) frameBytes - 2);
        }
        ASSERT_TRUE (f.replaceWithData (out.getData(), out.getDataSize()));
        // Lengthening a file with truncate fills it with zeros without storing them on file
        // systems that support holes, so a 2 GB file costs little disk space or time. A failed
        // ASSERT here leaves only this helper, not the test that called it.
        ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) dataBytes + 44), 0);
    }

    // The real float WAV with a stretch of its samples overwritten by random bytes, as a damaged
    // disk or download leaves it: the header is intact, the data is garbage.
    juce::File damagedFloatWav (const juce::String& name)
    {
        juce::MemoryBlock bytes;
        kick ("formats/kick_distorted01_48k_float.wav").loadFileAsData (bytes);
        // The fixed seed makes the garbage the same in every run, so whether the file is refused
        // does not vary.
        juce::Random random (11);
        // Starts a third of the way into the file to stay clear of the header, and spoils 2000
        // bytes. A reader that checks only the header would accept the result.
        for (size_t i = bytes.getSize() / 3; i < bytes.getSize() / 3 + 2000; ++i)
            bytes[i] = (char) random.nextInt (256);
        const auto f = folder.getChildFile (name);
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    }

    // Returns a fresh buffer for each call, so a render taken before an action can be compared
    // with one taken after it.
    juce::AudioBuffer<float> render()
    {
        juce::AudioBuffer<float> out;
        processor->renderOffline (out, -1, 1.0f);
        return out;
    }

    // The two drop targets used by the tests. The click point follows the editor's own layout; the
    // header point is fixed and stands for a drop outside the click area.
    juce::Point<int> clickPoint() const { return editor->clickArea.getCentre(); }
    juce::Point<int> headerPoint() const { return {420, 20}; }
};
} // namespace

TEST (AudioFileTypes, OneListInAnyLetterCase)
{
    for (auto* name : {"a.wav", "B.WAV", "c.Aif", "d.aiff", "e.FLAC", "f.mp3", "g.Mp3", "h.ogg", "/x/y z.OgG"})
        EXPECT_TRUE (isSupportedAudioFile (name)) << name;
    // The last extension has to match as a whole: "wav" has no dot, "a.wave" and "a.aifc" merely
    // begin like supported ones, and "a.wav.txt" ends in another.
    for (auto* name : {"notes.txt", "wav", "a.wave", "a.wav.txt", "a.m4a", "a.aifc", ""})
        EXPECT_FALSE (isSupportedAudioFile (name)) << name;

    // The dialogs' patterns match case-sensitively: every spelling is listed.
    const auto patterns = juce::StringArray::fromTokens (audioFilePatterns(), ";", {});
    for (auto* p : {"*.wav", "*.WAV", "*.wAv", "*.aif", "*.AIFF", "*.FlAc", "*.mp3", "*.MP3", "*.Ogg"})
        EXPECT_TRUE (patterns.contains (p)) << p;
    // Each letter doubles the spellings and a digit does not: wav, aif and ogg have 2 * 2 * 2 = 8,
    // aiff and flac 16, and mp3 only 4 for its two letters. A new format must add its own term
    // here.
    EXPECT_EQ (patterns.size(), 8 + 8 + 16 + 16 + 4 + 8);
}

TEST (AudioFileTypes, DroppedTextNamesOnlyFullLocalPaths)
{
    // Only the first line counts, after spaces and matching quotes are stripped. A file URL has
    // its percent codes decoded, so %20 becomes a space and %23 a #, but a plus sign stays a plus.
    // Whatever is not a full path then gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/kick.wav", "/tmp/kick.wav"},
        {"  '/tmp/kick.wav'  ", "/tmp/kick.wav"},
        {"\"file:///tmp/my%20kick%231.wav\"\nfile:///tmp/other.wav", "/tmp/my kick#1.wav"},
        {"FILE:///tmp/a+b.wav\r\n", "/tmp/a+b.wav"},
        {"file://host/tmp/kick.wav", ""}, // another machine's file reads as a relative path
        {"kick.wav", ""},
        {"sub/kick.wav", ""},
        {"~/kick.wav", ""},
        {"", ""},
        {"\"\"", ""},
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ (fileFromDroppedText (text), juce::String (expected)) << text;
}

TEST_F (ImportTest, FileDropsOpenThePanelLoadTheClickOrSaySo)
{
    // Spaces, quotes, # and $ are all legal in file names, and would be damaged by any step that
    // treated the path as a URL or a shell word.
    const auto good = copyOfKick ("kick #1 $HOME \"q\".ogg");
    folder.getChildFile ("notes.txt").replaceWithText ("not audio");
    folder.getChildFile ("garbage.wav").replaceWithText ("not audio either");
    folder.getChildFile ("folder.wav").createDirectory();
    const auto fifo = folder.getChildFile ("fifo.wav");
    // Opening a FIFO for reading normally blocks until something writes to it, so code that opened
    // this one before checking its type would hang the test.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // The file the method is called on is the link's target, and the argument is the link itself.
    // Reading the link would never reach an end, as /dev/zero has none.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("zero.wav"), true));
    copyOfKick ("two\nlines.ogg");
    writeWav (folder.getChildFile ("huge.wav"), 1, 16, 0x7ffff000u);            // 2 GB
    writeWav (folder.getChildFile ("wide.wav"), 1000, 32, 1000u * 4u * 88200u); // 4000-byte frames
    damagedFloatWav ("damaged float.wav");

    const auto path = [this] (const char* name)
    { return folder.getChildFile (name).getFullPathName(); };
    // The four outcomes exclude each other: the panel opens, the click is replaced, only a message
    // appears, or the drop leaves no trace. The checks in the loop compare against every one of
    // them, so a case also fails if it does something extra.
    enum Outcome { panel, click, status, nothing };
    struct Case
    {
        juce::StringArray files;
        bool onClick;
        Outcome outcome;
        juce::String statusText;
    };
    // Paths that are relative, missing or of another type are passed over, and the first one left
    // decides the outcome. If none is left the drop is ignored silently, while an existing path
    // with an audio extension that cannot be used is named in the status text. Unreadable content
    // is dropped only on the click here, since the panel does not import until a button is
    // clicked.
    const Case cases[] = {
        {{good.getFullPathName()}, false, panel, {}},
        {{path ("notes.txt"), good.getFullPathName()}, false, panel, {}},
        {{path ("missing.wav"), good.getFullPathName()}, false, panel, {}},
        {{"host" + good.getFullPathName(), good.getFullPathName()}, false, panel, {}},
        {{path ("notes.txt")}, false, nothing, {}},
        {{path ("missing.wav")}, false, nothing, {}},
        {{"host/kick.wav"}, false, nothing, {}},
        {{"kick.wav"}, true, nothing, {}},
        {{}, false, nothing, {}},
        {{path ("folder.wav")}, false, status, "CANNOT READ FOLDER.WAV"},
        {{path ("fifo.wav")}, true, status, "CANNOT READ FIFO.WAV"},
        {{good.getFullPathName()}, true, click, {}},
        {{path ("notes.txt"), good.getFullPathName()}, true, click, {}},
        {{path ("garbage.wav")}, true, status, "CANNOT READ GARBAGE.WAV"},
        {{path ("zero.wav")}, false, status, "CANNOT READ ZERO.WAV"}, // a link to a device
        {{path ("zero.wav")}, true, status, "CANNOT READ ZERO.WAV"},
        {{path ("two\nlines.ogg")}, true, click, {}},
        {{path ("huge.wav")}, true, click, {}}, // only its start is read
        {{path ("wide.wav")}, true, status, "CANNOT READ WIDE.WAV"},
        {{path ("damaged float.wav")}, true, status, "CANNOT READ DAMAGED FLOAT.WAV"}, // would play 120 dB over full scale
        {{folder.getFullPathName() + juce::String::fromUTF8 ("/\xff\xfe.wav")}, true, nothing, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files.joinIntoString (" | ") + (c.onClick ? " on CLICK" : " on the header"));
        // All cases run on one processor and editor, so the traces of the previous case are
        // cleared first. The undo count is taken after this reset, which keeps any step the reset
        // may add out of the comparison.
        processor->resetClickToBuiltIn();
        editor->importPanel.setVisible (false);
        editor->statusText.clear();
        const auto undoBefore = processor->undoStack.size();

        const auto at = c.onClick ? clickPoint() : headerPoint();
        editor->filesDropped (c.files, at.x, at.y);

        EXPECT_EQ (editor->importPanel.isVisible(), c.outcome == panel);
        EXPECT_EQ (editor->statusText, c.statusText);
        if (c.outcome == panel)
        {
            EXPECT_EQ (editor->pendingImportPath, good.getFullPathName());
            EXPECT_EQ (editor->importPanel.fileName, "kick #1 $HOME \"q\".ogg");
            EXPECT_EQ (editor->importPanel.title, "IMPORT");
        }
        // A click drop is one undo step, the loader's own.
        EXPECT_EQ (processor->undoStack.size(), undoBefore + (c.outcome == click ? 1u : 0u));
        EXPECT_EQ (processor->getClickName() != "Built-in click", c.outcome == click) << processor->getClickName();
    }
}

TEST_F (ImportTest, DropsAreRefusedDuringOurOwnDragOutAndWhileDrawing)
{
    const juce::File ownWav (processor->exportTempWav (-1, 1.0f));
    ASSERT_TRUE (ownWav.existsAsFile());

    for (auto at : {clickPoint(), headerPoint()})
    {
        // Set again in each round because the drop further down clears it. filesDropped is called
        // although both interest checks have said no, so the drop handler has to refuse by itself
        // as well.
        editor->exportButton.dragOutRunning = true;
        EXPECT_FALSE (editor->isInterestedInFileDrag ({ownWav.getFullPathName()}));
        EXPECT_FALSE (editor->isInterestedInTextDrag (ownWav.getFullPathName()));
        const auto undoBefore = processor->undoStack.size();
        editor->filesDropped ({ownWav.getFullPathName()}, at.x, at.y);
        EXPECT_FALSE (editor->importPanel.isVisible());
        EXPECT_EQ (processor->undoStack.size(), undoBefore);
        EXPECT_EQ (processor->getClickName(), "Built-in click");
        // That drop was the drag's end: later drops are taken again.
        EXPECT_FALSE (editor->exportButton.isDragOutRunning());
    }
    // The same file is welcome once the flag is down, which shows that the refusals above came
    // from the running drag and not from the file.
    EXPECT_TRUE (editor->isInterestedInFileDrag ({ownWav.getFullPathName()}));
    EXPECT_TRUE (editor->isInterestedInFileDrag ({"<pending-file-drag>"}));
    EXPECT_FALSE (editor->isInterestedInFileDrag ({"/tmp/notes.txt"}));

    // Sets up the state for drawing directly, without an import: choice 1 is the one that makes
    // the draw button visible. The ASSERT after it matters, since without draw mode the drop would
    // open the panel for another reason than the one under test.
    processor->importChoice = 1;
    editor->updateModeButton (false);
    editor->setDrawMode (true);
    ASSERT_TRUE (editor->envelopeEditor.isDrawMode());
    editor->filesDropped ({kick ("kicks/kick01.ogg").getFullPathName()}, headerPoint().x, headerPoint().y);
    EXPECT_FALSE (editor->importPanel.isVisible());
    EXPECT_TRUE (editor->drawNotice.isVisible());
    EXPECT_EQ (editor->statusText, "FINISH DRAWING FIRST (CLICK DRAW)");
}

TEST_F (ImportTest, TextDropOfAQuotedFileUrlOpensThePanel)
{
    const auto good = copyOfKick ("kick #2.ogg");
    // Feeds the text that the export button offers for a drag back into the drop code, so the two
    // have to agree on how a space and a # are written. The second line names another file and
    // must be ignored.
    const auto text = "'" + ExportButton::dragFileList (good)[0] + "'\nfile:///elsewhere.wav";
    ASSERT_TRUE (editor->isInterestedInTextDrag (text));
    editor->textDropped (text, headerPoint().x, headerPoint().y);
    EXPECT_TRUE (editor->importPanel.isVisible());
    EXPECT_EQ (editor->pendingImportPath, good.getFullPathName());

    // The panel is hidden first, as it is still open from the first drop and would hide the effect
    // of the second. A bare file name gives no location, so nothing may open.
    editor->importPanel.setVisible (false);
    editor->textDropped ("kick #2.ogg", headerPoint().x, headerPoint().y);
    EXPECT_FALSE (editor->importPanel.isVisible());
}

TEST_F (ImportTest, EachChoiceImportsWithOneUndoStep)
{
    // The panel shows two ways; its hidden sampler toggle turns SAMPLE into the import without
    // crossover (choice 2) and leaves SYNTHESIS alone.
    const struct
    {
        int button;
        bool sampler;
        int choice;
    } ways[] = {{0, false, 0}, {1, false, 1}, {0, true, 2}, {1, true, 1}};
    // Every file goes through all four ways on the same processor, which makes 16 imports in a
    // row. Each one therefore also has to replace what the previous way left behind, including its
    // choice and the visibility of the draw button.
    for (auto* name : {"kicks/kick01.ogg", "kicks/kick_hard01.ogg", "formats/kick02_16bit.aiff", "formats/kick_soft02.mp3"})
        for (const auto& way : ways)
        {
            SCOPED_TRACE (juce::String (name) + " button " + juce::String (way.button) + (way.sampler ? " sampler" : ""));
            editor->showImportPanel (kick (name).getFullPathName());
            ASSERT_TRUE (editor->importPanel.isVisible());
            auto& toggle = editor->importPanel.noCrossoverToggle;
            EXPECT_FALSE (toggle.isVisible());
            EXPECT_FALSE (toggle.getToggleState()); // every opening starts with the toggle off
            EXPECT_TRUE (editor->importPanel.crossoverSlider.isEnabled());
            // The value is set before the toggle can disable the slider. It must be stored even
            // for choice 2, which makes no use of a crossover, as the importSplit check below
            // expects 900 for all ways.
            editor->importPanel.crossoverSlider.setValue (900.0);
            // The synchronous notification runs the toggle's listeners before this call returns,
            // so the slider's state can be checked on the next line without pumping messages.
            toggle.setToggleState (way.sampler, juce::sendNotificationSync);
            EXPECT_EQ (editor->importPanel.crossoverSlider.isEnabled(), ! way.sampler);
            EXPECT_FLOAT_EQ (editor->importPanel.crossoverSlider.getAlpha(), way.sampler ? 0.4f : 1.0f);
            editor->selectCurveTab (2);
            const auto undoBefore = processor->undoStack.size();

            (way.button == 0 ? editor->importPanel.sampleButton : editor->importPanel.synthesisButton).triggerClick();
            testing_helpers::pumpMessages (50);

            EXPECT_FALSE (editor->importPanel.isVisible());
            EXPECT_EQ (editor->statusText, "");
            EXPECT_EQ (processor->importChoice.load(), way.choice);
            EXPECT_TRUE (processor->hasSourceSample());
            // The import changes the split, the choice and the source sample together, yet one
            // undo has to take all of it back.
            EXPECT_EQ (processor->undoStack.size(), undoBefore + 1);
            EXPECT_NEAR (processor->getParameterValue ("importSplit"), 900.0f, 0.5f);
            EXPECT_TRUE (editor->pitchTab.getToggleState());
            EXPECT_EQ (editor->drawButton.isVisible(), way.choice == 1);
        }
}

// A double-click on SAMPLE or SYNTHESIS in the framework's order: the first click imports and
// closes the panel, so the second press, counted as the second of two clicks, and the
// double-click go to the curve view behind it.
TEST_F (ImportTest, ADoubleClickedWayLeavesTheCurveBehindAlone)
{
    auto& curve = editor->envelopeEditor;
    const auto left = juce::ModifierKeys::leftButtonModifier;
    // Plays the second half of a double-click at a point given in window coordinates. The
    // component under the pointer gets each event before the editor does, and the double-click
    // itself goes to the component alone. Both presses carry a click count of 2, which is how a
    // receiver can tell that the first click came earlier, perhaps on something else.
    const auto secondPress = [&] (juce::Component& under, juce::Point<int> inWindow)
    {
        const auto p = under.getLocalPoint (editor.get(), inWindow).toFloat();
        const auto down = mouseEvent (under, p, p, left, 2), up = mouseEvent (under, p, p, {}, 2);
        under.mouseDown (down);
        editor->mouseDown (down);
        under.mouseUp (up);
        editor->mouseUp (up);
        under.mouseDoubleClick (up);
    };

    for (auto* button : {&editor->importPanel.sampleButton, &editor->importPanel.synthesisButton})
    {
        SCOPED_TRACE (button->getButtonText());
        editor->showImportPanel (kick ("kicks/kick_hard01.ogg").getFullPathName());
        // Worked out while the panel is still open, in the editor's coordinates. The ASSERT below
        // makes sure that the curve view really lies under the button; otherwise the second press
        // would miss it and the test would pass without proving anything.
        const auto at = editor->getLocalPoint (button, button->getLocalBounds().getCentre());
        ASSERT_TRUE (curve.getBounds().contains (at));
        clickInOrder (*editor, *button);
        ASSERT_FALSE (editor->importPanel.isVisible());
        // Taken after the import, because the import writes new pitch points and an undo step of
        // its own. Only what the second press adds is measured.
        const auto points = processor->getEnvelopeSet()->pitch.points;
        const auto undoSteps = processor->undoStack.size();

        secondPress (curve, at);
        EXPECT_EQ (processor->getEnvelopeSet()->pitch.points.size(), points.size());
        EXPECT_EQ (processor->undoStack.size(), undoSteps);
    }

    // Both clicks on the curve view still add a point there.
    const auto at = editor->getLocalPoint (&curve, curve.getLocalBounds().getCentre());
    const auto before = processor->getEnvelopeSet()->pitch.points.size();
    // The counterpart to the loop above: when the first click also lands on the curve view, the
    // double-click adds one point and not two.
    clickInOrder (*editor, curve);
    secondPress (curve, at);
    EXPECT_EQ (processor->getEnvelopeSet()->pitch.points.size(), before + 1);
}

TEST_F (ImportTest, AFailedImportChangesNothing)
{
    // A good import comes first, so that there is a stored source, a split and a sound which the
    // failures below could spoil.
    editor->showImportPanel (kick ("kicks/kick01.ogg").getFullPathName());
    editor->importPanel.sampleButton.triggerClick();
    testing_helpers::pumpMessages (50);
    ASSERT_TRUE (processor->hasSourceSample());

    const auto garbage = folder.getChildFile ("garbage.wav");
    garbage.replaceWithText ("not audio");
    const auto before = render();
    const auto undoBefore = processor->undoStack.size();
    const auto splitBefore = processor->getParameterValue ("importSplit");

    // The two files fail differently: the text file has no audio header at all, while the damaged
    // one has a valid header and shows its fault only in the samples.
    for (const auto& bad : {garbage, damagedFloatWav ("damaged.wav")})
    {
        SCOPED_TRACE (bad.getFileName());
        // Both files lead to the same message, so without clearing it the second round could pass
        // on the text left by the first.
        editor->statusText.clear();

        // A new split would cut the stored source again if it stayed after the failure.
        editor->showImportPanel (bad.getFullPathName());
        editor->importPanel.crossoverSlider.setValue (2400.0);
        editor->importPanel.sampleButton.triggerClick();
        testing_helpers::pumpMessages (200);

        EXPECT_EQ (editor->statusText, "IMPORT FAILED: CANNOT READ THIS FILE");
        EXPECT_EQ (processor->undoStack.size(), undoBefore);
        EXPECT_FLOAT_EQ (processor->getParameterValue ("importSplit"), splitBefore);
        // Compares the audio itself, which would reveal a change that the undo count and the split
        // value do not show.
        EXPECT_TRUE (testing_helpers::identicalAudio (render(), before));
    }
}

TEST_F (ImportTest, ThePanelOpensAtTheStoredSplitAndReanalysesTheSource)
{
    // Starts from a patch without a source sample. Its split of 600 Hz is the value that the later
    // checks expect to find again.
    processor->initPatch();
    ASSERT_FALSE (processor->hasSourceSample());
    editor->reanalyseSource();
    EXPECT_FALSE (editor->importPanel.isVisible()); // nothing stored to re-analyse

    editor->showImportPanel (kick ("kicks/kick01.ogg").getFullPathName());
    editor->importPanel.crossoverSlider.setValue (1800.0);
    editor->importPanel.cancelButton.triggerClick();
    testing_helpers::pumpMessages (20);
    EXPECT_FALSE (editor->importPanel.isVisible());
    // Moving the slider to 1800 changes only the panel. The stored split follows when an import
    // button is clicked, so cancelling keeps 600, and the next opening starts from that value
    // again.
    EXPECT_NEAR (processor->getParameterValue ("importSplit"), 600.0f, 0.5f);

    editor->showImportPanel ("kick01.ogg"); // a name without a folder is shown whole
    EXPECT_EQ (editor->importPanel.fileName, "kick01.ogg");
    editor->showImportPanel (kick ("kicks/kick01.ogg").getFullPathName());
    EXPECT_EQ (editor->importPanel.fileName, "kick01.ogg");
    EXPECT_NEAR (editor->importPanel.crossoverSlider.getValue(), 600.0, 0.5);
    EXPECT_EQ (editor->importPanel.crossoverValueLabel.getText(), "600 Hz");
    EXPECT_EQ (editor->importPanel.sampleButton.getButtonText(), "SAMPLE");
    editor->importPanel.sampleButton.triggerClick();
    testing_helpers::pumpMessages (50);

    // Re-analysis uses the same panel and buttons as an import but with other captions. The empty
    // pending path is what marks the stored sample, and not a file, as the input.
    editor->reanalyseSource();
    ASSERT_TRUE (editor->importPanel.isVisible());
    EXPECT_EQ (editor->importPanel.title, "RE-ANALYSE");
    EXPECT_EQ (editor->importPanel.synthesisButton.getButtonText(), "TO SYNTHESIS");
    EXPECT_EQ (editor->importPanel.sampleButton.getButtonText(), "TO SAMPLE");
    EXPECT_TRUE (editor->pendingImportPath.isEmpty());
    const auto undoBefore = processor->undoStack.size();
    editor->importPanel.synthesisButton.triggerClick();
    testing_helpers::pumpMessages (50);
    EXPECT_EQ (processor->importChoice.load(), 1);
    EXPECT_EQ (processor->undoStack.size(), undoBefore + 1);
    // The source has to survive its own re-analysis, so that it can be analysed again.
    EXPECT_TRUE (processor->hasSourceSample());
}

// The import panel's captions, tips, fonts and colours, written out.
TEST_F (ImportTest, ThePanelKeepsItsOwnCaptionsTipsAndFonts)
{
    auto& panel = editor->importPanel;
    const std::pair<juce::String, const char*> texts[] = {
        {panel.sampleButton.getButtonText(), "SAMPLE"},
        {panel.synthesisButton.getButtonText(), "SYNTHESIS"},
        {panel.cancelButton.getButtonText(), "CANCEL"},
        {panel.crossoverLabel.getText(), "CROSSOVER"},
        {panel.crossoverValueLabel.getText(), "600 Hz"},
        {panel.noCrossoverToggle.getButtonText(), "NO CROSSOVER (SAMPLER)"},
        {panel.sampleButton.getTooltip(),
            "The sub becomes pitch and amp curves; everything above the crossover goes to the click layer as a sample."},
        {panel.synthesisButton.getTooltip(),
            "The oscillator becomes the kick: it plays the whole thing itself, cycle by cycle, click included, exactly. The click layer starts empty, to draw into."},
        {panel.noCrossoverToggle.getTooltip(),
            "No analysis: the whole file plays as the click, the oscillator is off. Borvane is then a sampler for this kick."},
    };
    for (const auto& [actual, expected] : texts)
        EXPECT_EQ (actual, juce::String (expected));

    EXPECT_FALSE (panel.noCrossoverToggle.isVisible());
    const auto caps = panel.crossoverLabel.getFont();
    EXPECT_FLOAT_EQ (caps.getHeight(), 10.5f);
    EXPECT_TRUE (caps.isBold());
    EXPECT_EQ (panel.crossoverLabel.findColour (juce::Label::textColourId).getARGB(), 0xff9aa0a6u);
    const auto value = panel.crossoverValueLabel.getFont();
    EXPECT_EQ (value.getTypefaceName(), "Segoe UI");
    EXPECT_FLOAT_EQ (value.getHeight(), 12.0f);
    EXPECT_FALSE (value.isBold());
    EXPECT_EQ (panel.crossoverValueLabel.getJustificationType(), juce::Justification::centredRight);

    // 600 Hz sits at the middle of the slider.
    EXPECT_NEAR (panel.crossoverSlider.valueToProportionOfLength (600.0), 0.5, 1.0e-6);
    EXPECT_EQ (panel.crossoverSlider.getMinimum(), 100.0);
    EXPECT_EQ (panel.crossoverSlider.getMaximum(), 3000.0);
}

// The panel's card centred in the window (x0 = (980 - 560) / 2 = 210, y0 = (724 - 300) / 2 = 212),
// its parts where they belong, the window dimmed around it.
TEST_F (ImportTest, ThePanelLaysItsCardOutInTheMiddle)
{
    auto& panel = editor->importPanel;
    ASSERT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 980, 724));
    // The positions follow from the card, which spans x 210 to 770. SAMPLE starts 28 inside the
    // left edge and SYNTHESIS ends at 500 + 242 = 742, 28 inside the right one. The crossover
    // value and the slider both end at 480, in line with SAMPLE, and CANCEL is centred on 442 + 48
    // = 490, half the window's width.
    const std::pair<const char*, std::pair<juce::Rectangle<int>, juce::Rectangle<int>>> table[] = {
        {"SAMPLE", {panel.sampleButton.getBounds(), {238, 284, 242, 40}}},
        {"SYNTHESIS", {panel.synthesisButton.getBounds(), {500, 284, 242, 40}}},
        {"CROSSOVER", {panel.crossoverLabel.getBounds(), {238, 342, 100, 18}}},
        {"crossover value", {panel.crossoverValueLabel.getBounds(), {400, 342, 80, 18}}},
        {"crossover slider", {panel.crossoverSlider.getBounds(), {238, 360, 242, 24}}},
        {"CANCEL", {panel.cancelButton.getBounds(), {442, 477, 96, 26}}},
    };
    for (const auto& [what, rects] : table)
        EXPECT_EQ (rects.first, rects.second) << what;

    // The snapshot holds the panel without the editor behind it, so the dimmed area shows up as
    // half-transparent black, with alpha 0x8c or about 55 percent. At scale 1 the pixel positions
    // equal the panel's coordinates.
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), false, 1.0f);
    EXPECT_EQ (image.getPixelAt (100, 100).getARGB(), 0x8c000000u) << "dimmed around the card";
    EXPECT_EQ (image.getPixelAt (750, 480).getARGB(), 0xff2e3136u) << "the card";
    // Only 5 pixels outside the card's left edge at 210, so a card that is slightly too wide or
    // shifted to the left is caught.
    EXPECT_EQ (image.getPixelAt (205, 480).getARGB(), 0x8c000000u) << "left of the card";
}
