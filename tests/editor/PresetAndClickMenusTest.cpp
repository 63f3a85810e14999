/*
 * Exercises the editor's preset and click menus, their arrow buttons and the save panels end to
 * end, with real preset and WAV files in a temporary home. A fixture owns the processor and, once
 * a test asks for it, the editor; tests normally write their files first and then open the editor,
 * whose menus list what is on disk. Choices go in through the combo boxes, buttons or editor
 * calls, and results are read back from the processor's names, parameters, click and undo stack,
 * and from the editor's status text. Two number schemes run through the tests: preset ids are the
 * position in the name list plus one, while click ids are 1 for the built-in click, 100 upwards
 * for factory clicks and 1000 upwards for user clicks. Button presses and text changes arrive as
 * messages, so the message loop has to be pumped before their effects are checked.
 */
#include "EditorTestHelpers.h"
#include "TestHelpers.h"

#include "editor/CategorisedItems.h"
#include "editor/TamblorEditor.h"
#include "state/ClickLibrary.h"
#include "state/PresetFolders.h"
#include "state/WavFileWriting.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace editor_test;

namespace
{
// One line per menu entry: "item <text> <id>", "heading <text>" or "separator".
juce::StringArray menuLines (juce::ComboBox& box)
{
    juce::StringArray lines;
    // Walks the box's own root menu, because the combo box's item calls skip headings and
    // separators, and those are part of what the tests compare.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            lines.add ("separator");
        else if (item.isSectionHeader)
            lines.add ("heading " + item.text);
        else
            lines.add ("item " + item.text + " " + juce::String (item.itemID));
    }
    return lines;
}

// Turns literals into the same type menuLines returns, so a whole menu is compared in one
// expectation, order included.
juce::StringArray lines (std::initializer_list<const char*> l)
{
    juce::StringArray out;
    for (auto* s : l)
        out.add (s);
    return out;
}

void choose (juce::ComboBox& box, int id)
{
    // The synchronous notification runs the box's change handler before this returns, so callers
    // can check results at once without pumping messages. Setting the id that is already selected
    // notifies nobody, so a test has to pick a different entry for anything to happen.
    box.setSelectedId (id, juce::sendNotificationSync);
}

struct MenuTest : ::testing::Test
{
    MenuTest()
    {
        useTemporaryHome();
        // Each test starts from three empty folders, so presets or clicks left by an earlier test
        // cannot shift the list positions, and with them the ids, that the tests count on.
        for (const auto& folder : {getUserPresetFolder(), getClicksFolder(), getFactoryPresetFolder()})
        {
            folder.deleteRecursively();
            folder.createDirectory();
        }
    }

    std::unique_ptr<TamblorProcessor> processor = std::make_unique<TamblorProcessor>();
    // Declared after the processor so that it is destroyed first: the editor is built on a
    // reference to the processor and must not outlive it.
    std::unique_ptr<TamblorEditor> editor;

    // Kept out of the constructor so that a test can put its files in place before the menus are
    // first built.
    void openEditor() { editor = std::make_unique<TamblorEditor> (*processor); }

    // A user preset whose output level tells it apart.
    void savePresetWithOutput (const juce::String& name, float outGain)
    {
        // Saving also makes this the current preset, so after several calls the last name and the
        // last output level are the live state that later checks start from.
        processor->setParameterValue ("outGain", outGain);
        testing_helpers::pumpMessages (10);
        // A failed ASSERT leaves only this helper, not the test that called it; the name is
        // streamed out to show which save went wrong.
        ASSERT_TRUE (processor->savePreset (name)) << name;
    }

    void writeUserClick (const juce::String& name, float level)
    {
        // A mono sine that fades linearly to almost nothing over 2000 samples, about 45 ms at 44.1
        // kHz. The level sets its size, so clicks written with different levels differ in content
        // as well as in name.
        juce::AudioBuffer<float> audio (1, 2000);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, level * std::sin ((float) i * 0.3f) * (1.0f - (float) i / 2000.0f));
        const auto file = getClicksFolder().getChildFile (name + ".wav");
        // A name such as "Kit/b" needs its folder "Kit" before the file can be written.
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (writeWav24 (file, audio, 44100.0));
    }

    // Names the processor lists although neither the user nor the factory folder holds a file for
    // them. Tests add these to their expected lists instead of hard-coding them, so a change in
    // that set does not break the menu tests.
    juce::StringArray archiveNames()
    {
        juce::StringArray names;
        for (const auto& n : processor->getPresetNames())
            if (! findPresetFileIn (getUserPresetFolder(), n).existsAsFile() && ! findPresetFileIn (getFactoryPresetFolder(), n).existsAsFile())
                names.add (n);
        return names;
    }
};
} // namespace

TEST (CategorisedItems, SectionsSeparatorsAndIdsFollowTheList)
{
    juce::ComboBox box;
    // An id is the first id plus the position in the list, whether or not the entry gives an item.
    // "odd/" has nothing after its slash, so it gets a heading but no item and still uses up 1005;
    // "f" therefore gets 1006. A separator appears where a name without a folder follows a
    // folder's section, and a nested folder keeps its whole path in one heading.
    addCategorisedItems (box, {"a", "Kit/b", "c", "Drums/Hard/d", "Drums/Hard/e", "odd/", "f"}, 1000);
    EXPECT_EQ (menuLines (box), lines ({"item a 1000", "heading KIT", "item b 1001", "separator", "item c 1002",
                                    "heading DRUMS/HARD", "item d 1003", "item e 1004", "heading ODD", "separator", "item f 1006"}));

    juce::ComboBox first;
    addCategorisedItems (first, {"x", "y"}, 1);
    EXPECT_EQ (menuLines (first), lines ({"item x 1", "item y 2"})); // no separator before the first name
}

TEST_F (MenuTest, PresetMenuListsNamesWithoutFolderFirst)
{
    savePresetWithOutput ("B", -4.0f);
    savePresetWithOutput ("A/x", -5.0f);
    savePresetWithOutput ("C", -6.0f);
    savePresetWithOutput ("A/y", -7.0f);
    // Copying a file does not create the folder it goes to, so "Fact" has to exist before the copy
    // below.
    getFactoryPresetFolder().getChildFile ("Fact").createDirectory();
    ASSERT_TRUE (getUserPresetFolder().getChildFile ("A/x.tbpreset").existsAsFile());
    getUserPresetFolder().getChildFile ("A/x.tbpreset").copyFileTo (getFactoryPresetFolder().getChildFile ("Fact/Deep.tbpreset"));
    const auto archive = archiveNames();
    openEditor();

    // Builds the expected order by hand: names without a folder come first, then names with one,
    // each group sorted on its own. Sorting them together would put "A/x" ahead of "B".
    juce::StringArray expectedNames;
    for (const auto& n : archive)
        if (! n.containsChar ('/'))
            expectedNames.add (n);
    expectedNames.addArray (juce::StringArray {"B", "C"});
    sortNamesIgnoringCase (expectedNames);
    juce::StringArray nested {"A/x", "A/y", "Fact/Deep"};
    for (const auto& n : archive)
        if (n.containsChar ('/'))
            nested.add (n);
    sortNamesIgnoringCase (nested);
    expectedNames.addArray (nested);
    EXPECT_EQ (editor->presetNames, expectedNames);

    // Ids start at 1 because a combo box uses 0 for nothing selected; presetItemId returns that
    // same 0 for a name it cannot find.
    const auto ay = expectedNames.indexOf ("A/y") + 1;
    EXPECT_EQ (editor->presetItemId ("A/y"), ay);
    // Sorting ignores case but the lookup does not, so "a/y" is not taken for "A/y".
    EXPECT_EQ (editor->presetItemId ("a/y"), 0);
    const auto menu = menuLines (editor->presetBox);
    EXPECT_TRUE (menu.contains ("heading A"));
    EXPECT_TRUE (menu.contains ("item y " + juce::String (ay)));
    EXPECT_TRUE (menu.contains ("heading FACT"));
    EXPECT_EQ (menu[menu.size() - 2], "separator");
    EXPECT_EQ (menu[menu.size() - 1], "item Show presets folder... 9000");

    // The tick sits on the current preset; a name not in the list shows its last part, unticked.
    EXPECT_EQ (editor->presetBox.getSelectedId(), ay);
    // Sets the name without loading anything, which leaves the processor on a preset that no list
    // contains.
    processor->presetName = "Gone/Old kick";
    editor->rebuildPresetMenu();
    EXPECT_EQ (editor->presetBox.getSelectedId(), 0);
    EXPECT_EQ (editor->presetBox.getText(), "Old kick");
}

TEST_F (MenuTest, ChoosingAndSteppingPresetsLoadsThemWithOneUndoStep)
{
    savePresetWithOutput ("B", -4.0f);
    savePresetWithOutput ("C", -6.0f);
    savePresetWithOutput ("Kit/D", -8.0f);
    openEditor();
    const auto& names = editor->presetNames;
    const auto b = names.indexOf ("B"), c = names.indexOf ("C"), d = names.indexOf ("Kit/D");
    ASSERT_GE (b, 0);

    // Read just before the choice, since the three saves above may have left steps of their own on
    // the stack.
    auto undoBefore = processor->undoStack.size();
    choose (editor->presetBox, b + 1);
    EXPECT_EQ (processor->presetName, "B");
    EXPECT_FLOAT_EQ (processor->getParameterValue ("outGain"), -4.0f);
    EXPECT_EQ (editor->outputKnob.valueLabel.getText(), "-4.0 dB");
    EXPECT_EQ (processor->undoStack.size(), undoBefore + 1);
    processor->undo();
    // "Kit/D" was saved last, so its -8 dB was the live value before "B" was chosen, and it is
    // what the undo has to bring back.
    EXPECT_FLOAT_EQ (processor->getParameterValue ("outGain"), -8.0f);

    // Stepping wraps at both ends; from a name not in the list, › takes the first and ‹ the last.
    const auto n = names.size();
    // The expected names use the same wrap-around sum in both directions. Adding n before taking
    // one away keeps the index from going negative: from index 0 a step back gives (0 + n - 1) %
    // n, the last name.
    const struct
    {
        juce::String from;
        int delta;
        juce::String to;
    } steps[] = {
        {"B", 1, names[(b + 1) % n]},
        {"C", -1, names[(c + n - 1) % n]},
        {names[n - 1], 1, names[0]},
        {names[0], -1, names[n - 1]},
        {"Not listed", 1, names[0]},
        {"Not listed", -1, names[n - 1]},
        {"Kit/D", 1, names[(d + 1) % n]},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.from + " by " + juce::String (s.delta));
        // Moves the starting point without a load, so it works for a name that does not exist as
        // well.
        processor->presetName = s.from;
        undoBefore = processor->undoStack.size();
        (s.delta > 0 ? editor->nextPresetButton : editor->prevPresetButton).triggerClick();
        // triggerClick only posts the press; the step itself happens while messages are pumped.
        testing_helpers::pumpMessages (20);
        EXPECT_EQ (processor->presetName, s.to);
        EXPECT_EQ (processor->undoStack.size(), undoBefore + 1);
        EXPECT_EQ (editor->presetBox.getSelectedId(), editor->presetItemId (s.to));
    }
}

TEST_F (MenuTest, ALoadThatFailsSaysSoAndChangesNothing)
{
    savePresetWithOutput ("B", -4.0f);
    savePresetWithOutput ("Kit/Gone", -5.0f);
    savePresetWithOutput ("C", -6.0f);
    writeUserClick ("Broken", 0.5f);
    writeUserClick ("Lost", 0.5f);
    getFactoryPresetFolder().getChildFile ("Fact").createDirectory();
    // XML cut off in the middle of a tag: the name still gets into the menu, because listing does
    // not depend on the contents, but loading has to fail.
    ASSERT_TRUE (getFactoryPresetFolder().getChildFile ("Fact/Cut.tbpreset").replaceWithText ("<?xml version=\"1.0\"?><Borv"));
    openEditor();
    // Gives the click a known name and sound, so the checks below can tell that a failed load left
    // it alone.
    ASSERT_TRUE (processor->loadFactoryClick ("Click 5"));

    // The menus were built before the files went bad or away.
    const struct
    {
        const char* what;
        std::function<void()> spoil;
        juce::ComboBox& box;
        // The id is looked up when its case runs, from the lists the editor made when it opened.
        // Those still hold the name after the file is spoilt, which is the situation a user with
        // an open window would be in.
        std::function<int()> id;
        const char* message;
    } cases[] = {
        {"a preset file deleted", [] { findPresetFileIn (getUserPresetFolder(), "B").deleteFile(); }, editor->presetBox,
            [this] { return editor->presetItemId ("B"); }, "COULD NOT LOAD THE PRESET B"},
        {"a factory preset cut short", [] {}, editor->presetBox, [this] { return editor->presetItemId ("Fact/Cut"); },
            "COULD NOT LOAD THE PRESET CUT"},
        {"the user preset folder gone", [] { getUserPresetFolder().deleteRecursively(); }, editor->presetBox,
            [this] { return editor->presetItemId ("Kit/Gone"); }, "COULD NOT LOAD THE PRESET GONE"},
        {"a user click that is no audio", [] { getClicksFolder().getChildFile ("Broken.wav").replaceWithText ("RIFF but no more"); },
            editor->clickBox, [this] { return 1000 + editor->userClickNames.indexOf ("Broken"); }, "COULD NOT LOAD THE CLICK"},
        {"a user click deleted", [] { getClicksFolder().getChildFile ("Lost.wav").deleteFile(); }, editor->clickBox,
            [this] { return 1000 + editor->userClickNames.indexOf ("Lost"); }, "COULD NOT LOAD THE CLICK"},
    };
    // The damage adds up from case to case. Deleting the whole user preset folder therefore comes
    // after the other preset cases, as "B" must still be there to be deleted on its own.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.spoil();
        // Cleared so that a message left by the case before cannot pass for this one's.
        editor->statusText.clear();
        juce::AudioBuffer<float> before, after;
        // Rendered before and after the failed load and compared sample by sample: the names alone
        // would not show a sound that was half replaced.
        processor->renderOffline (before, -1, 1.0f);
        const auto undoBefore = processor->undoStack.size();
        const auto id = c.id();
        ASSERT_GT (id, 0);
        choose (c.box, id);
        processor->renderOffline (after, -1, 1.0f);

        // The preset message carries only the last part of the name in capitals, so "Kit/Gone"
        // reads GONE; the click message names no click.
        EXPECT_EQ (editor->statusText, c.message);
        EXPECT_EQ (processor->undoStack.size(), undoBefore);
        EXPECT_EQ (processor->presetName, "C"); // the last save named the sound; nothing replaced it
        EXPECT_EQ (processor->getClickName(), "Click 5");
        EXPECT_TRUE (testing_helpers::identicalAudio (before, after));
    }

    // Relisted without the folder: what is left is shown.
    editor->rebuildPresetMenu();
    EXPECT_FALSE (editor->presetNames.contains ("Kit/Gone"));
    EXPECT_TRUE (editor->presetNames.contains ("Fact/Cut"));
}

TEST_F (MenuTest, ThousandsOfPresetsAndOddNamesAllListAndLoad)
{
    // Odd names through the save call itself; thousands as copies of one file.
    const juce::StringArray odd {"It's \"odd\" & <x> 100% #1 $HOME", juce::String::fromUTF8 ("\xc3\x9cml\xc3\xa4ut/\xe2\x9c\x93 Tab\tand;semi"),
        "  spaced  ", "Dots/..hidden.kick"};
    // The level is lowered before each use, so the four odd names get -4, -5, -6 and -7 dB in
    // turn.
    float level = -3.0f;
    for (const auto& n : odd)
        savePresetWithOutput (n, level -= 1.0f);
    const auto source = findPresetFileIn (getUserPresetFolder(), "Dots/..hidden.kick");
    ASSERT_TRUE (source.existsAsFile());
    // Spreads the copies over two folders of a thousand each: 999 becomes "Bulk 0/p0999" and 1999
    // becomes "Bulk 1/p1999". The padding keeps the names in number order when sorted as text.
    for (int i = 0; i < 2000; ++i)
    {
        const auto name = "Bulk " + juce::String (i / 1000) + "/p" + juce::String (i).paddedLeft ('0', 4);
        const auto f = getUserPresetFolder().getChildFile (name + ".tbpreset");
        f.getParentDirectory().createDirectory();
        ASSERT_TRUE (source.copyFileTo (f));
    }
    openEditor();

    const auto menu = menuLines (editor->presetBox);
    int items = 0;
    for (const auto& line : menu)
        items += line.startsWith ("item ") ? 1 : 0;
    EXPECT_EQ (items, editor->presetNames.size() + 1); // every preset, and "Show presets folder..."
    // 2000 copies plus the four odd names; it is a lower bound because the list may also hold
    // presets that come from neither folder.
    EXPECT_GE (editor->presetNames.size(), 2004);
    EXPECT_TRUE (menu.contains ("heading BULK 1"));
    EXPECT_TRUE (menu.contains ("item p1999 " + juce::String (editor->presetItemId ("Bulk 1/p1999"))));

    for (const auto& n : odd)
    {
        SCOPED_TRACE (n);
        // Names are saved with the spaces at their ends removed, so "  spaced  " is listed and
        // looked up as "spaced".
        const auto id = editor->presetItemId (n.trim());
        ASSERT_GT (id, 0);
        // The item shows only the part after the last slash, while the lookup uses the full name,
        // as the folder is already in the heading.
        EXPECT_TRUE (menu.contains ("item " + n.trim().fromLastOccurrenceOf ("/", false, false) + " " + juce::String (id)));
        choose (editor->presetBox, id);
        EXPECT_EQ (editor->statusText, "");
        EXPECT_EQ (processor->presetName, n.trim());
        EXPECT_EQ (editor->presetBox.getSelectedId(), id);
    }
    // The last odd name loaded was "Dots/..hidden.kick", the fourth one saved, hence -7 dB.
    EXPECT_FLOAT_EQ (processor->getParameterValue ("outGain"), -7.0f);

    // › from the last of them all wraps to the first.
    choose (editor->presetBox, editor->presetNames.size());
    editor->stepPreset (1);
    EXPECT_EQ (processor->presetName, editor->presetNames[0]);
}

TEST_F (MenuTest, ClickMenuListsBuiltInFactoryAndUserClicks)
{
    writeUserClick ("a", 0.5f);
    writeUserClick ("Kit/b", 0.6f);
    writeUserClick ("z", 0.7f);
    openEditor();

    auto expected = lines ({"item Built-in click 1", "heading FACTORY"});
    // The eleven factory clicks take ids 100 to 110, "Click 1" being 99 + 1.
    for (int i = 1; i <= 11; ++i)
        expected.add ("item Click " + juce::String (i) + " " + juce::String (99 + i));
    // User ids count through the whole user list across headings and separators: "a", "Kit/b" and
    // "z" are 1000, 1001 and 1002.
    expected.addArray (lines ({"heading USER", "item a 1000", "heading KIT", "item b 1001", "separator", "item z 1002",
        "separator", "item Load file... 9001", "item Show clicks folder... 9000"}));
    EXPECT_EQ (menuLines (editor->clickBox), expected);
    EXPECT_EQ (editor->userClickNames, juce::StringArray ({"a", "Kit/b", "z"}));

    // The click is changed through the processor here, and each rebuild has to work out the
    // selection again from the processor's current click. "Kit/b" is second in the user list and
    // gives 1001; "Click 3" gives 99 + 3 = 102.
    processor->resetClickToBuiltIn();
    editor->rebuildClickMenu();
    EXPECT_EQ (editor->clickBox.getSelectedId(), 1);
    ASSERT_TRUE (processor->loadUserClick ("Kit/b"));
    editor->rebuildClickMenu();
    EXPECT_EQ (editor->clickBox.getSelectedId(), 1001);
    ASSERT_TRUE (processor->loadFactoryClick ("Click 3"));
    editor->rebuildClickMenu();
    EXPECT_EQ (editor->clickBox.getSelectedId(), 102);
    processor->setSilentClick();
    editor->rebuildClickMenu();
    // A silent click belongs to none of the menu's groups, so nothing is ticked and the box shows
    // a single space.
    EXPECT_EQ (editor->clickBox.getSelectedId(), 0);
    EXPECT_EQ (editor->clickBox.getText(), " ");
}

TEST_F (MenuTest, EveryClickChoiceIsOneUndoStepTheBuiltInClickIncluded)
{
    writeUserClick ("a", 0.5f);
    writeUserClick ("Kit/b", 0.6f);
    openEditor();

    // No entry equals the one before it, so each choice is a real change and must add a step. The
    // built-in click comes up twice, once after a user click in a folder and once after one
    // without.
    const struct
    {
        int id;
        const char* name;
    } choices[] = {{100, "Click 1"}, {1001, "Kit/b"}, {1, "Built-in click"}, {110, "Click 11"}, {1000, "a"}, {1, "Built-in click"}};
    for (const auto& c : choices)
    {
        SCOPED_TRACE (c.name);
        const auto previous = processor->getClickName();
        const auto undoBefore = processor->undoStack.size();
        choose (editor->clickBox, c.id);
        EXPECT_EQ (processor->getClickName(), c.name);
        EXPECT_EQ (processor->undoStack.size(), undoBefore + 1);
        EXPECT_EQ (editor->clickBox.getSelectedId(), c.id);

        // The step brings the click before it back, a drawn or imported one included.
        processor->undo();
        EXPECT_EQ (processor->getClickName(), previous);
        // Puts the choice back, so the next round starts from the click just chosen and its undo
        // is checked against that one.
        processor->redo();
    }

    // Ids beyond the lists do nothing.
    const auto undoBefore = processor->undoStack.size();
    // 111 lies just past "Click 11" and 1002 just past the two user clicks. The box sends its
    // notification even for an id that has no item, so the handler itself has to check the ranges.
    for (int id : {111, 1002, 5000})
        choose (editor->clickBox, id);
    EXPECT_EQ (processor->undoStack.size(), undoBefore);
}

TEST_F (MenuTest, SteppingClicksWrapsThroughBuiltInFactoryAndUser)
{
    writeUserClick ("a", 0.5f);
    writeUserClick ("z", 0.6f);
    openEditor();

    // Paired with the steps below by index, so the two arrays must keep the same length and order.
    const std::function<void()> setups[] = {
        [this] { processor->resetClickToBuiltIn(); },
        [this] { processor->resetClickToBuiltIn(); },
        [this] { processor->loadUserClick ("z"); },
        [this] { processor->loadFactoryClick ("Click 11"); },
        [this] { processor->setSilentClick(); },
        [this] { processor->setSilentClick(); },
    };
    // The clicks form a ring: built-in, Click 1 to Click 11, "a", "z" and back to built-in. The
    // silent click is not on it, so a step forward from there takes the first entry, the built-in
    // click, and a step back takes the last, "z".
    const struct
    {
        int delta;
        const char* to;
    } steps[] = {{-1, "z"}, {1, "Click 1"}, {1, "Built-in click"}, {1, "a"}, {1, "Built-in click"}, {-1, "z"}};
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        setups[i]();
        SCOPED_TRACE (processor->getClickName() + " by " + juce::String (steps[i].delta));
        const auto previous = processor->getClickName();
        const auto undoBefore = processor->undoStack.size();
        // Called directly rather than through a button, so the result is there on return and needs
        // no pumping.
        editor->stepClick (steps[i].delta);
        EXPECT_EQ (processor->getClickName(), steps[i].to);
        EXPECT_EQ (processor->undoStack.size(), undoBefore + 1);
        processor->undo();
        EXPECT_EQ (processor->getClickName(), previous);
    }

    // Without user clicks ‹ from the built-in click wraps to the last factory click.
    getClicksFolder().deleteRecursively();
    editor->rebuildClickMenu();
    processor->resetClickToBuiltIn();
    editor->stepClick (-1);
    EXPECT_EQ (processor->getClickName(), "Click 11");
}

// One unreadable file among the presets or the clicks must not stop the arrows on it: stepping
// passes over it to the next one that loads, in either direction, and says what it passed.
TEST_F (MenuTest, SteppingPassesOverFilesThatCannotBeRead)
{
    savePresetWithOutput ("B", -4.0f);
    savePresetWithOutput ("C", -6.0f);
    // "Bad" sorts between "B" and "C", so a step either way between those two has to meet it. The
    // ASSERTs on the lists below make sure of that; otherwise the test could pass without touching
    // the bad file.
    ASSERT_TRUE (getUserPresetFolder().getChildFile ("Bad.tbpreset").replaceWithText ("<?xml version=\"1.0\"?><Tambl"));
    writeUserClick ("a", 0.5f);
    writeUserClick ("c", 0.6f);
    ASSERT_TRUE (getClicksFolder().getChildFile ("b.wav").replaceWithText ("RIFF but no more"));
    openEditor();
    ASSERT_EQ (editor->presetNames.indexOf ("Bad"), editor->presetNames.indexOf ("B") + 1);
    ASSERT_EQ (editor->userClickNames, juce::StringArray ({"a", "b", "c"}));

    const auto presetName = [this] { return processor->presetName; };
    const auto clickName = [this] { return processor->getClickName(); };
    const struct
    {
        // Loads the real starting entry and reports whether that worked, so a step is not judged
        // from a wrong place.
        std::function<bool()> from;
        juce::TextButton& button;
        std::function<juce::String()> current;
        juce::String to;
        juce::ComboBox& box;
        int id;
        const char* message;
    } steps[] = {
        {[this] { return processor->loadPreset ("B"); }, editor->nextPresetButton, presetName, "C", editor->presetBox,
            editor->presetItemId ("C"), "COULD NOT LOAD THE PRESET BAD"},
        {[this] { return processor->loadPreset ("C"); }, editor->prevPresetButton, presetName, "B", editor->presetBox,
            editor->presetItemId ("B"), "COULD NOT LOAD THE PRESET BAD"},
        {[this] { return processor->loadUserClick ("a"); }, editor->nextClickButton, clickName, "c", editor->clickBox, 1002,
            "COULD NOT LOAD THE CLICK"},
        {[this] { return processor->loadUserClick ("c"); }, editor->prevClickButton, clickName, "a", editor->clickBox, 1000,
            "COULD NOT LOAD THE CLICK"},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.button.getName() + " to " + s.to);
        ASSERT_TRUE (s.from());
        editor->statusText.clear();
        // Counted after the starting load, so only the arrow press is measured. The press tries
        // two files, but the one that fails must leave no undo step.
        const auto undoBefore = processor->undoStack.size();
        s.button.triggerClick();
        testing_helpers::pumpMessages (20);
        EXPECT_EQ (s.current(), s.to);
        EXPECT_EQ (processor->undoStack.size(), undoBefore + 1);
        EXPECT_EQ (s.box.getSelectedId(), s.id);
        // The message about the file that was passed over has to survive the successful load that
        // follows it.
        EXPECT_EQ (editor->statusText, s.message);
    }
}

TEST_F (MenuTest, SavingAPresetAsksBeforeReplacingAndRefusesPathsOut)
{
    openEditor();
    // The panel stands alone here instead of opening in its pop-up box, so the test can drive it
    // directly. The handler captures it by reference, which holds because both live until the end
    // of the test.
    widgets::SavePanel panel ("PRESET NAME   (Folder/Name makes a category)");
    panel.onSave = [this, &panel] { editor->savePresetFrom (panel); };

    // A new name, by Return as by SAVE.
    panel.nameEditor.setText ("Kit/Fresh");
    EXPECT_TRUE (panel.nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // The text editor reports Return through a posted message, so the save has not happened yet
    // when keyPressed returns.
    testing_helpers::pumpMessages (20);
    const auto fresh = findPresetFileIn (getUserPresetFolder(), "Kit/Fresh");
    EXPECT_TRUE (fresh.existsAsFile());
    EXPECT_TRUE (editor->presetNames.contains ("Kit/Fresh"));
    EXPECT_EQ (editor->presetBox.getSelectedId(), editor->presetItemId ("Kit/Fresh"));

    // The same name again: asked first, replaced on the second press.
    ASSERT_TRUE (fresh.replaceWithText ("older bytes"));
    // The trailing space does not make a new name: it is trimmed, so the panel asks about
    // "Kit/Fresh".
    panel.nameEditor.setText ("Kit/Fresh ");
    panel.saveButton.triggerClick();
    testing_helpers::pumpMessages (20);
    EXPECT_EQ (fresh.loadFileAsString(), "older bytes");
    EXPECT_EQ (panel.saveButton.getButtonText(), "REPLACE");
    EXPECT_EQ (panel.label.getText(), "KIT/FRESH EXISTS: REPLACE IT?");
    panel.saveButton.triggerClick();
    testing_helpers::pumpMessages (20);
    EXPECT_NE (fresh.loadFileAsString(), "older bytes");

    // Typing another name drops the question; the same name is asked about again.
    ASSERT_TRUE (fresh.replaceWithText ("older bytes"));
    panel.nameEditor.setText ("Kit/Other");
    // A text change is reported by message too; without pumping, the panel would not yet have
    // heard that the name changed.
    testing_helpers::pumpMessages (20);
    panel.nameEditor.setText ("Kit/Fresh");
    testing_helpers::pumpMessages (20);
    EXPECT_EQ (panel.saveButton.getButtonText(), "SAVE");
    EXPECT_EQ (panel.label.getText(), "PRESET NAME   (Folder/Name makes a category)");
    // Does what a press of the button does, but at once. The first call for an existing name only
    // asks; it takes a second call with the name unchanged to replace the file.
    panel.onSave();
    EXPECT_EQ (panel.saveButton.getButtonText(), "REPLACE");
    panel.nameEditor.setText ("Kit/Fres");
    testing_helpers::pumpMessages (20);
    EXPECT_EQ (panel.saveButton.getButtonText(), "SAVE");
    panel.nameEditor.setText ("Kit/Fresh");
    testing_helpers::pumpMessages (20);
    // The question was dropped when the name changed, so this call asks again instead of counting
    // as the second press, and the old bytes stay.
    panel.onSave();
    EXPECT_EQ (fresh.loadFileAsString(), "older bytes");

    // Names that leave the folder or say nothing are refused, with a message; nothing is written.
    for (auto* bad : {"../escaped", "/tmp/absolute", "Kit/../../up", "   ", "Kit/", "Kit/ "})
    {
        SCOPED_TRACE (bad);
        editor->statusText.clear();
        panel.nameEditor.setText (bad);
        panel.onSave();
        EXPECT_EQ (editor->statusText, "COULD NOT SAVE THE PRESET");
    }
    // A name that ends at a folder would be a hidden file that no menu lists.
    EXPECT_FALSE (getUserPresetFolder().getChildFile ("Kit/.tbpreset").exists());
    // The refused names must not become the current preset either.
    EXPECT_EQ (processor->presetName, "Kit/Fresh");
    EXPECT_FALSE (getUserPresetFolder().getParentDirectory().getChildFile ("escaped.tbpreset").exists());
    EXPECT_FALSE (juce::File ("/tmp/absolute.tbpreset").exists());
}

TEST_F (MenuTest, SavingAClickFromThePanel)
{
    writeUserClick ("Deep", 0.5f);
    openEditor();
    ASSERT_TRUE (processor->loadFactoryClick ("Click 2"));

    widgets::SavePanel panel ("CLICK NAME   (Folder/Name makes a category)");
    panel.onSave = [this, &panel] { editor->saveClickFrom (panel); };
    panel.nameEditor.setText ("Mine/One");
    panel.onSave();
    EXPECT_EQ (editor->statusText, "CLICK SAVED");
    EXPECT_TRUE (getClicksFolder().getChildFile ("Mine/One.wav").existsAsFile());
    EXPECT_TRUE (editor->userClickNames.contains ("Mine/One"));
    EXPECT_EQ (processor->getClickName(), "Mine/One");
    // A saved click also becomes the current one, and its id comes from the list rebuilt after the
    // save, where "Mine/One" has its sorted place.
    EXPECT_EQ (editor->clickBox.getSelectedId(), 1000 + editor->userClickNames.indexOf ("Mine/One"));

    const auto deep = getClicksFolder().getChildFile ("Deep.wav");
    const auto deepBytes = deep.getSize();
    editor->statusText.clear();
    panel.nameEditor.setText ("Deep");
    panel.onSave();
    EXPECT_EQ (panel.saveButton.getButtonText(), "REPLACE");
    // The first call only asks, so the file keeps its size and the status stays empty; the message
    // comes with the second.
    EXPECT_EQ (deep.getSize(), deepBytes);
    EXPECT_EQ (editor->statusText, "");
    panel.onSave();
    EXPECT_EQ (editor->statusText, "CLICK SAVED");

    panel.nameEditor.setText ("../outside");
    panel.onSave();
    EXPECT_EQ (editor->statusText, "COULD NOT SAVE THE CLICK");
    EXPECT_FALSE (getClicksFolder().getParentDirectory().getChildFile ("outside.wav").exists());

    // A read-only library folder (not for root, who writes anywhere).
    getClicksFolder().setReadOnly (true, false);
    // Asks the system whether the folder can really be written to, because taking away the
    // permission does not stop root and the save would then succeed.
    if (::access (getClicksFolder().getFullPathName().toRawUTF8(), W_OK) != 0)
    {
        editor->statusText.clear();
        panel.nameEditor.setText ("Locked");
        panel.onSave();
        EXPECT_EQ (editor->statusText, "COULD NOT SAVE THE CLICK");
    }
    // Write permission is given back so that the folder can be emptied again when the next test
    // starts.
    getClicksFolder().setReadOnly (false, false);
}

TEST_F (MenuTest, TheClickPanelIsPrefilledFromTheCurrentClick)
{
    openEditor();
    // A click without a name of its own, built-in or silent, is offered as "My click"; a factory
    // click offers its name, and an imported sample its file name without the extension.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[this] { processor->resetClickToBuiltIn(); }, "My click"},
        {[this] { processor->setSilentClick(); }, "My click"},
        {[this] { processor->loadFactoryClick ("Click 4"); }, "Click 4"},
        {[this] { processor->importSampleFile (testing_helpers::testDataDir().getChildFile ("kicks/kick01.ogg"), 0); }, "kick01"},
    };
    for (const auto& [setup, prefill] : cases)
    {
        setup();
        editor->showClickSavePanel();
        auto* box = editor->clickSaveBox.getComponent();
        ASSERT_NE (box, nullptr);
        ASSERT_GT (box->getNumChildComponents(), 0);
        auto* found = dynamic_cast<widgets::SavePanel*> (box->getChildComponent (0));
        ASSERT_NE (found, nullptr);
        EXPECT_EQ (found->nameEditor.getText(), prefill);
        EXPECT_EQ (found->getName(), "panel");
        // The sizes fit together: the label ends at 14 + 252 = 266, and so does the button at 196
        // + 70, leaving the same 14 pixels on the right as on the left. The field ends at 188, 8
        // pixels before the button.
        EXPECT_EQ (found->getLocalBounds(), juce::Rectangle<int> (0, 0, 280, 96));
        EXPECT_EQ (found->label.getBounds(), juce::Rectangle<int> (14, 12, 252, 16));
        EXPECT_EQ (found->nameEditor.getBounds(), juce::Rectangle<int> (14, 28, 174, 28));
        EXPECT_EQ (found->saveButton.getBounds(), juce::Rectangle<int> (196, 28, 70, 28));
        box->dismiss();
        // Dismissing works through messages, so they are pumped to let this box go before the next
        // panel is opened.
        testing_helpers::pumpMessages (30);
    }
}

// Escape in the name field closes either panel and saves nothing.
TEST_F (MenuTest, EscapeClosesASavePanelWithoutSaving)
{
    openEditor();
    const auto presetsBefore = processor->getPresetNames();
    const auto clicksBefore = processor->getUserClickNames();
    const std::pair<std::function<void()>, std::function<juce::CallOutBox*()>> panels[] = {
        {[this] { editor->showSavePanel(); }, [this] { return editor->presetSaveBox.getComponent(); }},
        {[this] { editor->showClickSavePanel(); }, [this] { return editor->clickSaveBox.getComponent(); }},
    };
    for (const auto& [show, boxOf] : panels)
    {
        show();
        // A safe pointer turns null when its component is deleted, so the check after Escape
        // proves that the box is gone and not merely hidden.
        juce::Component::SafePointer<juce::CallOutBox> box (boxOf());
        ASSERT_NE (box, nullptr);
        auto* panel = dynamic_cast<widgets::SavePanel*> (box->getChildComponent (0));
        ASSERT_NE (panel, nullptr);
        panel->nameEditor.setText ("Typed but not saved");
        panel->nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        testing_helpers::pumpMessages (50);
        EXPECT_EQ (box, nullptr);
    }
    // Both lists are compared whole, so a file saved under any name would show up, not just the
    // one typed.
    EXPECT_EQ (processor->getPresetNames(), presetsBefore);
    EXPECT_EQ (processor->getUserClickNames(), clicksBefore);
}

TEST_F (MenuTest, AnOpenSavePanelEndsWithTheWindow)
{
    openEditor();
    editor->showSavePanel();
    juce::Component::SafePointer<juce::CallOutBox> box (editor->presetSaveBox);
    auto* shown = box.getComponent();
    ASSERT_NE (shown, nullptr);
    EXPECT_TRUE (shown->isVisible());
    // The box is a child of the editor rather than a window on the desktop, so it must not be left
    // behind when the editor is destroyed.
    EXPECT_EQ (shown->getParentComponent(), editor.get());

    editor.reset();
    testing_helpers::pumpMessages (50);
    EXPECT_EQ (box, nullptr);
}

// The framework would apply the open popup's item to a list rebuilt under it and load the wrong
// entry. (No messages run while the popup is open: it would then be shown.)
// "Show ... folder..." opens the folder with the desktop's opener; where there is none the user
// is told, and either way the box goes back to what is loaded.
TEST_F (MenuTest, ShowFolderItemsOpenTheFolderOrSaySo)
{
    savePresetWithOutput ("B", -4.0f);
    openEditor();
    ASSERT_TRUE (processor->loadFactoryClick ("Click 5"));
    editor->rebuildClickMenu();

    const auto bin = getUserPresetFolder().getParentDirectory().getChildFile ("bin");
    const auto seen = bin.getChildFile ("seen");
    ASSERT_TRUE (bin.createDirectory());
    const auto opener = bin.getChildFile ("xdg-open");
    // A substitute opener that appends its first argument to the "seen" file, which is how the
    // test learns the folder that was asked for. The Unix line endings matter, as a carriage
    // return after "/bin/sh" would keep the script from starting.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + seen.getFullPathName() + "\"\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    // PATH belongs to the whole process, so the old value is kept and put back at the end for the
    // tests that follow.
    const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});

    // In the second pass PATH names only a folder that does not exist, so no opener can be found,
    // not even one installed on the machine.
    for (const bool withOpener : {true, false})
    {
        SCOPED_TRACE (withOpener ? "with an opener" : "without one");
        ::setenv ("PATH", (withOpener ? bin.getFullPathName() + ":/usr/bin:/bin" : bin.getChildFile ("none").getFullPathName()).toRawUTF8(), 1);
        const struct
        {
            juce::ComboBox& box;
            juce::File folder;
            const char* message;
            // What was loaded before: "B" by its place in the preset list, and "Click 5" as 99 + 5
            // = 104.
            int idAfter;
        } items[] = {{editor->presetBox, getUserPresetFolder(), "COULD NOT OPEN THE PRESETS FOLDER", editor->presetItemId ("B")},
            {editor->clickBox, getClicksFolder(), "COULD NOT OPEN THE CLICKS FOLDER", 104}};
        for (const auto& item : items)
        {
            seen.deleteFile();
            editor->statusText.clear();
            choose (item.box, 9000);
            // The opener is a separate process and finishes in its own time, so this waits for its
            // file, for at most 250 rounds. Without an opener there is nothing to wait for and the
            // loop does not run.
            for (int i = 0; withOpener && i < 250 && ! seen.existsAsFile(); ++i)
                testing_helpers::pumpMessages (20);
            EXPECT_EQ (editor->statusText, withOpener ? "" : item.message);
            EXPECT_EQ (seen.existsAsFile() ? seen.loadFileAsString() : juce::String(), withOpener ? item.folder.getFullPathName() + "\n" : "");
            EXPECT_EQ (item.box.getSelectedId(), item.idAfter);
        }
    }
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
}

TEST_F (MenuTest, AnOpenMenuIsNotRebuiltUnderIt)
{
    savePresetWithOutput ("B", -4.0f);
    writeUserClick ("a", 0.5f);
    openEditor();
    editor->setBounds (0, 0, 980, 724);

    const struct
    {
        juce::ComboBox& box;
        // Both new entries sort ahead of the existing one. "0 first" would take id 1000 and push
        // "a" to 1001, so a popup opened earlier and still offering "a" as 1000 would load the
        // wrong click.
        std::function<void()> addEntry, rebuild;
    } boxes[] = {
        {editor->presetBox, [this] { ASSERT_TRUE (processor->savePreset ("A")); }, [this] { editor->rebuildPresetMenu(); }},
        {editor->clickBox, [this] { writeUserClick ("0 first", 0.6f); }, [this] { editor->rebuildClickMenu(); }},
    };
    for (const auto& b : boxes)
    {
        const auto before = menuLines (b.box);
        const auto selected = b.box.getSelectedId();
        // Opens the popup as a user would, with a press inside the box; the test then goes on
        // without pumping messages.
        b.box.mouseDown (mouseEvent (b.box, {10.0f, 10.0f}, {10.0f, 10.0f}));
        ASSERT_TRUE (b.box.isPopupActive());
        b.addEntry();
        b.rebuild();
        EXPECT_EQ (menuLines (b.box), before);
        EXPECT_EQ (b.box.getSelectedId(), selected);

        b.box.hidePopup();
        b.rebuild();
        // With the popup closed the same rebuild has to show the new entry. This also proves that
        // the unchanged menu above was held back on purpose, and not because there was nothing new
        // to list.
        EXPECT_NE (menuLines (b.box), before);
    }
}

// Both save panels as the window opens them: their captions, field and button colours and
// fonts, and the panel grey behind them, written out.
TEST_F (MenuTest, BothSavePanelsKeepTheirCaptionsColoursAndFonts)
{
    openEditor();
    const struct
    {
        std::function<void()> open;
        std::function<juce::CallOutBox*()> box;
        const char* caption;
    } panels[] {
        {[this] { editor->showSavePanel(); }, [this] { return editor->presetSaveBox.getComponent(); },
            "PRESET NAME   (Folder/Name makes a category)"},
        {[this] { editor->showClickSavePanel(); }, [this] { return editor->clickSaveBox.getComponent(); },
            "CLICK NAME   (Folder/Name makes a category)"},
    };
    for (const auto& p : panels)
    {
        SCOPED_TRACE (p.caption);
        p.open();
        auto* box = p.box();
        ASSERT_NE (box, nullptr);
        ASSERT_GT (box->getNumChildComponents(), 0);
        auto* panel = dynamic_cast<widgets::SavePanel*> (box->getChildComponent (0));
        ASSERT_NE (panel, nullptr);

        EXPECT_EQ (panel->label.getText(), juce::String (p.caption));
        EXPECT_FLOAT_EQ (panel->label.getFont().getHeight(), 10.5f);
        EXPECT_TRUE (panel->label.getFont().isBold());
        EXPECT_EQ (panel->label.findColour (juce::Label::textColourId).getARGB(), 0xff9aa0a6u);
        EXPECT_EQ (panel->saveButton.getButtonText(), "SAVE");
        EXPECT_EQ (panel->saveButton.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff4cc4a6u);
        EXPECT_EQ (panel->saveButton.findColour (juce::TextButton::textColourOffId).getARGB(), 0xff10231cu);
        // The field's colours are looked up by colour id, and the id is printed on failure to tell
        // which of the four is wrong.
        const struct
        {
            int id;
            juce::uint32 colour;
        } field[] {
            {juce::TextEditor::backgroundColourId, 0xff1b1d20},
            {juce::TextEditor::textColourId, 0xffe8eaed},
            {juce::TextEditor::outlineColourId, 0xff3a3e44},
            {juce::TextEditor::focusedOutlineColourId, 0xff4cc4a6},
        };
        for (const auto& f : field)
            EXPECT_EQ (panel->nameEditor.findColour (f.id).getARGB(), f.colour) << f.id;
        EXPECT_EQ (panel->nameEditor.getFont().getTypefaceName(), "Segoe UI");
        EXPECT_FLOAT_EQ (panel->nameEditor.getFont().getHeight(), 13.0f);

        const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), false, 1.0f);
        // The point (5, 90) lies left of the 14 pixel margin and below the field and button, which
        // end at 56, so only the panel's own background is there.
        EXPECT_EQ (image.getPixelAt (5, 90).getARGB(), 0xff2e3136u);

        box->dismiss();
        testing_helpers::pumpMessages (30);
    }
}
