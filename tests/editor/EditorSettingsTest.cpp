/*
 * Exercises the per-user window settings through three views of the same data: the EditorSettings
 * functions, the file they leave on disk, and a real TamblorEditor built over a TamblorProcessor.
 * A test typically stores a value through EditorSettings or the editor, then reads it back from
 * the file or from a second editor, which shows what a newly opened window would pick up. The file
 * path comes from environment variables, so the tests share process-wide state. The fixture
 * therefore deletes the settings folder before and after each test, and a test that changes a
 * variable puts it back itself.
 */
#include "EditorTestHelpers.h"

#include "editor/EditorSettings.h"
#include "editor/TamblorEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <unistd.h>

using namespace editor_test;

namespace
{
struct EditorSettingsTest : ::testing::Test
{
    ~EditorSettingsTest() override { editor_test::freshSettings(); } // no settings left for the next test

    // freshSettings() deletes the whole folder and returns just the path, so a test starts with
    // neither file nor folder. It must be declared before folder, which is derived from it.
    const juce::File file = freshSettings();
    const juce::File folder = file.getParentDirectory();

    // Hidden files are left out of this count, so a leftover temporary dot-file does not show
    // here; hiddenFiles() looks for those.
    juce::Array<juce::File> folderFiles() const { return folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false); }
    juce::Array<juce::File> hiddenFiles() const { return folder.findChildFiles (juce::File::findFiles, false, ".*"); }

    // Samples every third pixel in both directions and wants more than 100 bright ones. At 980 x
    // 724 that is 327 x 242 = 79134 samples, so a blank dark window fails while a sparse but drawn
    // one passes. Local bounds leave out the editor's own transform, so the count does not depend
    // on the scale.
    static bool drawsSomething (TamblorEditor& editor)
    {
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        int light = 0;
        for (int y = 0; y < image.getHeight(); y += 3)
            for (int x = 0; x < image.getWidth(); x += 3)
                light += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
        return light > 100;
    }
};
} // namespace

TEST_F (EditorSettingsTest, KeysRoundTripInTheFrameworksOwnFormat)
{
    EXPECT_EQ (EditorSettings::getSettingsFile(), file);
    EXPECT_TRUE (file.getFullPathName().endsWith ("/Orvalle Audio/Borvane.settings"));
    // The standalone shell's own file sits one folder up and is a different file.
    EXPECT_NE (file, folder.getParentDirectory().getChildFile ("Borvane.settings"));

    // With no file yet, a read hands back the caller's fallback; asking with both false and true
    // shows that it is not a fixed answer.
    EXPECT_FALSE (EditorSettings::readScale().has_value());
    EXPECT_FALSE (EditorSettings::readBool ("helpOff", false));
    EXPECT_TRUE (EditorSettings::readBool ("helpOff", true));

    ASSERT_TRUE (EditorSettings::write ("guiScale", "1.25"));
    ASSERT_TRUE (EditorSettings::writeBool ("helpOff", true));
    // The same key is written twice: the second value must replace the first.
    ASSERT_TRUE (EditorSettings::writeBool ("logTime", true));
    ASSERT_TRUE (EditorSettings::writeBool ("logTime", false));

    EXPECT_DOUBLE_EQ (EditorSettings::readScale().value_or (0.0), 1.25);
    EXPECT_TRUE (EditorSettings::readBool ("helpOff", false));
    // The fallback is the opposite of the stored value, so this passes only if the value really
    // came from the file.
    EXPECT_FALSE (EditorSettings::readBool ("logTime", true));
    // Key names are case-sensitive.
    EXPECT_FALSE (EditorSettings::readBool ("HelpOff", false));

    // The framework's properties file reads what was written, so the file stays its format.
    juce::PropertiesFile::Options options;
    // Nothing is set on this object, so its destructor has nothing to save and the file stays as
    // EditorSettings wrote it.
    juce::PropertiesFile props (file, options);
    EXPECT_DOUBLE_EQ (props.getDoubleValue ("guiScale"), 1.25);
    EXPECT_TRUE (props.getBoolValue ("helpOff"));
    EXPECT_FALSE (props.getBoolValue ("logTime", true));

    // Every write goes through a temporary file that is gone afterwards.
    EXPECT_TRUE (hiddenFiles().isEmpty());
    EXPECT_EQ (folderFiles().size(), 1);
}

// An absolute $XDG_CONFIG_HOME holds the folder; unset, empty or relative, it is ~/.config.
TEST_F (EditorSettingsTest, FolderFollowsTheXdgConfigHome)
{
    // The environment outlives the test, so the value is kept here and put back at the end.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto elsewhere = home.getChildFile ("elsewhere config");
    const juce::String tail ("Orvalle Audio/Borvane.settings");

    // A null value stands for an unset variable. "~/config" belongs with the relative ones: the
    // tilde is expanded by a shell, not by the environment, so the value does not start with a
    // slash.
    const std::pair<const char*, juce::File> cases[] = {
        {nullptr, home.getChildFile (".config/" + tail)},
        {"", home.getChildFile (".config/" + tail)},
        {"relative/config", home.getChildFile (".config/" + tail)},
        {"~/config", home.getChildFile (".config/" + tail)},
    };
    for (const auto& [value, expected] : cases)
    {
        // setenv() needs a real string, so the unset case has to go through unsetenv().
        if (value == nullptr)
            ::unsetenv ("XDG_CONFIG_HOME");
        else
            ::setenv ("XDG_CONFIG_HOME", value, 1);
        EXPECT_EQ (EditorSettings::getSettingsFile(), expected) << (value != nullptr ? value : "unset");
    }

    ::setenv ("XDG_CONFIG_HOME", elsewhere.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (EditorSettings::getSettingsFile(), elsewhere.getChildFile (tail));
    EXPECT_TRUE (EditorSettings::writeBool ("helpOff", true));
    EXPECT_TRUE (elsewhere.getChildFile (tail).existsAsFile());
    // The write landed under the new folder and the fixture's file is still absent, so the path
    // follows the variable as it is now and is not remembered from an earlier call.
    EXPECT_FALSE (file.exists());

    ::setenv ("XDG_CONFIG_HOME", configHome.toRawUTF8(), 1);
    // The fixture's cleanup removes just the settings folder under the usual config home, so this
    // one has to go here.
    elsewhere.deleteRecursively();
}

// Each case runs the same course: the bad file reads as defaults, opening a window leaves it
// alone, the first write moves it aside under ".unreadable" and starts a new file, and the second
// write adds to that new file.
TEST_F (EditorSettingsTest, UnreadableFileIsKeptBeforeANewOneIsWritten)
{
    juce::MemoryBlock binary;
    // The length is passed explicitly because the bytes start with a zero, which would end a C
    // string at once. The result is 4096 x 4 = 16384 bytes.
    for (int i = 0; i < 4096; ++i)
        binary.append ("\0\xff\x13\x80", 4);
    juce::MemoryOutputStream huge;
    huge << "<PROPERTIES>";
    // Stops at the first size above the limit. The text is otherwise well-formed with the right
    // root, so size alone makes this case unreadable.
    while ((juce::int64) huge.getDataSize() <= EditorSettings::maxFileBytes)
        huge << "<VALUE name=\"pad\" val=\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"/>";
    huge << "</PROPERTIES>";

    // strlen() leaves out the terminating zero, so the files hold the text and nothing more.
    auto text = [] (const char* t)
    { return juce::MemoryBlock (t, std::strlen (t)); };
    // The truncated case breaks off inside the value, and its "1.2" must not be taken for a scale.
    // The other root holds a valid helpOff of 1, which must not be picked up either.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"truncated", text ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"guiScale\" val=\"1.2")},
        {"binary", binary},
        {"other root", text ("<SETTINGS><VALUE name=\"helpOff\" val=\"1\"/></SETTINGS>")},
        {"huge", huge.getMemoryBlock()},
    };

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        // Clears the file kept by the previous case, which would otherwise upset the counts below.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        // Read as defaults, and a window opens over it at a sane size.
        EXPECT_FALSE (EditorSettings::readScale().has_value());
        EXPECT_FALSE (EditorSettings::readBool ("helpOff", false));
        {
            // The inner scope closes the window before the first write. The processor is declared
            // first, so it outlives the editor that refers to it.
            TamblorProcessor processor;
            TamblorEditor editor (processor);
            EXPECT_FLOAT_EQ (editor.guiScale, 1.0f);
            // Opening alone never writes.
            EXPECT_EQ (folderFiles().size(), 1);
        }

        ASSERT_TRUE (EditorSettings::writeBool ("helpHintSeen", true));
        EXPECT_TRUE (EditorSettings::readBool ("helpHintSeen", false));

        const auto kept = folder.getChildFile ("Borvane.settings.unreadable");
        ASSERT_TRUE (kept.existsAsFile());
        juce::MemoryBlock keptBytes;
        kept.loadFileAsData (keptBytes);
        // Compared byte for byte: the file is moved aside as it was, not rewritten.
        EXPECT_TRUE (keptBytes == bytes);
        EXPECT_TRUE (hiddenFiles().isEmpty());

        // A readable file is not moved aside again.
        ASSERT_TRUE (EditorSettings::writeBool ("helpOff", true));
        // The key from the first write is still there after the second, so a write keeps the other
        // keys of a readable file.
        EXPECT_TRUE (EditorSettings::readBool ("helpHintSeen", false));
        // The settings file and the one kept aside; the second write added no third.
        EXPECT_EQ (folderFiles().size(), 2);
    }
}

// Non-finite or non-positive scales count as missing: the next source, then 1.0.
TEST_F (EditorSettingsTest, UnusableScalesFallBackAndTheWindowStillDraws)
{
    struct Case
    {
        const char* state; // nullptr: no property
        // With nullptr no settings file exists at all, since the folder is deleted before each
        // case.
        const char* settings;
        float expected;
    };
    // The sound's own scale is asked first, then the file, then 1.0 is taken. A usable number is
    // limited to 0.5 to 1.5 and ends the search: "0.3" gives 0.5 although the file says 1.25, and
    // "1e30" gives 1.5. An unusable one passes the question on: "nan" with "1.25" in the file
    // gives 1.25. "1e400" is beyond the range of a double, so it counts as infinite.
    const Case cases[] = {
        {"nan", nullptr, 1.0f},
        {"inf", nullptr, 1.0f},
        {"-inf", nullptr, 1.0f},
        {"1e400", nullptr, 1.0f},
        {"-1", nullptr, 1.0f},
        {"abc", nullptr, 1.0f},
        {"0", nullptr, 1.0f},
        {"nan", "1.25", 1.25f},
        {"abc", "0.75", 0.75f},
        {nullptr, "nan", 1.0f},
        {nullptr, "abc", 1.0f},
        {nullptr, "-1", 1.0f},
        {nullptr, "0", 1.0f},
        {nullptr, "1e30", 1.5f},
        {"1e30", "0.75", 1.5f},
        {"0.3", "1.25", 0.5f},
        {"0.75", "1.25", 0.75f},
        {nullptr, "1.25", 1.25f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.state != nullptr ? c.state : "-") + " / " + (c.settings != nullptr ? c.settings : "-"));
        folder.deleteRecursively();
        if (c.settings != nullptr)
        {
            ASSERT_TRUE (EditorSettings::write ("guiScale", c.settings));
        }

        TamblorProcessor processor;
        // Set before the editor is built, because the scale is expected to be in place as soon as
        // the constructor returns.
        if (c.state != nullptr)
            processor.parameters.state.setProperty ("guiScale", juce::String (c.state), nullptr);
        TamblorEditor editor (processor);
        editor.dismissHelpHint();

        EXPECT_FLOAT_EQ (editor.guiScale, c.expected);
        EXPECT_FLOAT_EQ (editor.getTransform().mat00, c.expected);
        // The bounds stay at the unscaled size for every case; the scale lives in the transform,
        // whose mat00 is the horizontal factor.
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 980, 724));
        EXPECT_EQ (editor.sizeButton.getButtonText(), juce::String (juce::roundToInt (c.expected * 100.0f)) + "%");
        EXPECT_TRUE (drawsSomething (editor));
    }
}

TEST_F (EditorSettingsTest, FoldersThatCannotBeWrittenLeaveDefaults)
{
    // The settings folder is a file.
    folder.getParentDirectory().createDirectory();
    // A plain file now occupies the folder's path, so no directory can be created there.
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    EXPECT_FALSE (EditorSettings::write ("guiScale", "1.25"));
    EXPECT_FALSE (EditorSettings::readScale().has_value());
    {
        TamblorProcessor processor;
        TamblorEditor editor (processor);
        // Passing true also asks for the scale to be stored. The save cannot succeed here, yet the
        // window must still take the new size.
        editor.setGuiScale (1.25f, true); // the window still changes size
        EXPECT_FLOAT_EQ (editor.getTransform().mat00, 1.25f);
    }
    // The failed saves must not have replaced or emptied the file in the way.
    EXPECT_EQ (folder.loadFileAsString(), "not a folder");
    folder.deleteFile();

    // A link to a folder of another user: nothing is written there.
    const auto other = folder.getSiblingFile ("other user");
    ASSERT_TRUE (other.createDirectory());
    // Giving a folder to another owner takes root, so this part is skipped for ordinary users.
    if (::geteuid() == 0)
    {
        ASSERT_EQ (::chown (other.getFullPathName().toRawUTF8(), 12345, 12345), 0);
        // The link is created at the settings folder's path and points to the other folder.
        ASSERT_TRUE (other.createSymbolicLink (folder, true));
        EXPECT_FALSE (EditorSettings::write ("guiScale", "1.25"));
        EXPECT_EQ (other.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
        // Removes the link, not the folder it points to, and frees the path for the next part.
        folder.deleteFile();
    }

    // A read-only folder (root writes anyway, so only then is it checked).
    ASSERT_TRUE (folder.createDirectory());
    // Written while the folder is still writable, so there is an earlier value to find afterwards.
    ASSERT_TRUE (EditorSettings::write ("guiScale", "0.75"));
    folder.setReadOnly (true);
    if (::geteuid() != 0)
    {
        EXPECT_FALSE (EditorSettings::write ("guiScale", "1.25"));
    }
    {
        TamblorProcessor processor;
        TamblorEditor editor (processor);
        // A read-only folder refuses writes but not reads, so the scale saved earlier still
        // reaches a new window.
        EXPECT_TRUE (editor.guiScale == 0.75f || (::geteuid() == 0 && editor.guiScale == 1.25f));
    }
    // Entries cannot be deleted from a read-only folder by an ordinary user, so the permission has
    // to return before the cleanup.
    folder.setReadOnly (false);
    other.deleteRecursively();
}

// Two windows (or two processes) writing together: each save is whole, the file always parses.
TEST_F (EditorSettingsTest, TwoWritersAtOnceLeaveAWholeFile)
{
    // Neither writer touches this key, so a read that misses it has met a broken file or a save
    // that dropped existing values.
    ASSERT_TRUE (EditorSettings::write ("guiScale", "1.0"));
    // Both threads may set the flag, hence the atomic; it is judged after they have been joined.
    std::atomic<bool> failed {false};
    auto writer = [&] (const char* key)
    {
        for (int i = 0; i < 150; ++i)
        {
            if (! EditorSettings::writeBool (key, i % 2 == 0))
                failed = true;
            // Every read in between sees a whole file, never a half-written one.
            if (! EditorSettings::readAll().containsKey ("guiScale"))
                failed = true;
        }
    };
    // Different keys in the same file, 150 saves each, so the two threads compete for the file and
    // not for one value.
    std::thread a (writer, "helpOff"), b (writer, "logTime");
    a.join();
    b.join();

    EXPECT_FALSE (failed.load());
    const auto values = EditorSettings::readAll();
    // One of the two keys is enough: a save built on an older read may drop the key the other
    // writer has just added. The test demands whole files, not merged ones.
    EXPECT_TRUE (values.containsKey ("helpOff") || values.containsKey ("logTime"));
    // A file kept aside would mean that a writer had met contents it could not parse.
    EXPECT_FALSE (folder.getChildFile ("Borvane.settings.unreadable").exists());
    EXPECT_TRUE (hiddenFiles().isEmpty());
}

TEST_F (EditorSettingsTest, ChosenScaleIsKeptInTheSoundAndTheFile)
{
    auto processor = std::make_unique<TamblorProcessor>();
    {
        TamblorEditor editor (*processor);
        EXPECT_FALSE (file.exists()); // opening writes nothing
        // With true, the scale goes both into the sound's state and into the settings file, as the
        // next two checks show.
        editor.setGuiScale (1.25f, true);
        EXPECT_DOUBLE_EQ ((double) processor->parameters.state.getProperty ("guiScale"), 1.25);
        EXPECT_DOUBLE_EQ (EditorSettings::readScale().value_or (0.0), 1.25);
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 980, 724));
        EXPECT_FLOAT_EQ (editor.getTransform().mat00, 1.25f);
    }

    // A new instance without a scale of its own takes the file's; a project's own scale wins.
    TamblorProcessor fresh;
    // The temporary editor lives until the end of the statement, long enough to read its scale,
    // and is gone before the state changes below.
    EXPECT_FLOAT_EQ (TamblorEditor (fresh).guiScale, 1.25f);
    fresh.parameters.state.setProperty ("guiScale", 0.75, nullptr);
    // Kept to show at the end that opening windows with other scales does not touch the file.
    const auto before = file.loadFileAsString();
    EXPECT_FLOAT_EQ (TamblorEditor (fresh).guiScale, 0.75f);
    // A scale stored in the project is limited too: 3.0 opens at 1.5.
    fresh.parameters.state.setProperty ("guiScale", 3.0, nullptr);
    EXPECT_FLOAT_EQ (TamblorEditor (fresh).guiScale, 1.5f);
    EXPECT_EQ (file.loadFileAsString(), before);
}

// The host's display scale and our own multiply; neither replaces the other.
TEST_F (EditorSettingsTest, HostScaleMultipliesTheWindowsOwn)
{
    TamblorProcessor processor;
    TamblorEditor editor (processor);
    editor.setGuiScale (1.25f, false);

    editor.setScaleFactor (2.0f);
    // 1.25 x 2.0 = 2.5, while the button below goes on showing the window's own 125%.
    EXPECT_FLOAT_EQ (editor.getTransform().mat00, 2.5f);
    EXPECT_EQ (editor.sizeButton.getButtonText(), "125%");

    editor.setGuiScale (0.75f, true);
    EXPECT_FLOAT_EQ (editor.getTransform().mat00, 1.5f);
    EXPECT_DOUBLE_EQ ((double) processor.parameters.state.getProperty ("guiScale"), 0.75);

    // An unusable host factor is ignored and the last good one, 2.0, stays: 0.75 x 2.0 = 1.5 each
    // time.
    for (const float bad : {std::nanf (""), 0.0f, -1.0f, HUGE_VALF})
    {
        editor.setScaleFactor (bad);
        EXPECT_FLOAT_EQ (editor.getTransform().mat00, 1.5f) << bad;
    }
    // An unusable scale of the window's own is treated differently: it falls back to 1.0 instead
    // of keeping 0.75, so the transform becomes 1.0 x 2.0.
    editor.setGuiScale (std::nanf (""), false);
    EXPECT_FLOAT_EQ (editor.guiScale, 1.0f);
    EXPECT_FLOAT_EQ (editor.getTransform().mat00, 2.0f);
}

TEST_F (EditorSettingsTest, ScaleMenuTicksTheRoundedScale)
{
    TamblorProcessor processor;
    TamblorEditor editor (processor);
    // The scale is rounded to whole percent and then looked up: 1.246 gives 125 and ticks that
    // entry, while 0.9 gives 90, which the menu does not offer, so nothing is ticked.
    for (auto [scale, ticked] : {std::pair {1.004f, 100}, {0.9f, 0}, {0.5f, 50}, {1.5f, 150}, {1.246f, 125}})
    {
        editor.setGuiScale (scale, false);
        juce::StringArray texts;
        // Zero stands for no ticked entry; the framework does not allow it as an item's ID.
        int tick = 0;
        const auto menu = editor.makeScaleMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            texts.add (it.getItem().text);
            // The ID is the percentage itself; getIntValue() reads the leading digits, so "75 %"
            // gives 75.
            EXPECT_EQ (it.getItem().itemID, it.getItem().text.getIntValue());
            if (it.getItem().isTicked)
                tick = it.getItem().itemID;
        }
        EXPECT_EQ (texts, juce::StringArray ({"50 %", "75 %", "100 %", "125 %", "150 %"}));
        EXPECT_EQ (tick, ticked) << scale;
    }
}

TEST_F (EditorSettingsTest, FullStateUndoKeepsTheLiveScale)
{
    TamblorProcessor processor;
    processor.parameters.state.setProperty ("guiScale", 0.75, nullptr);
    // This snapshot is taken while the scale is 0.75. The window then moves to 1.25, and neither
    // undo nor redo may bring the older scale back.
    processor.pushUndoSnapshot (processor.makeUndoSnapshot (true, true));
    TamblorEditor editor (processor);
    editor.setGuiScale (1.25f, true);

    processor.undo();
    EXPECT_DOUBLE_EQ ((double) processor.parameters.state.getProperty ("guiScale"), 1.25);
    processor.redo();
    EXPECT_DOUBLE_EQ ((double) processor.parameters.state.getProperty ("guiScale"), 1.25);
}

TEST_F (EditorSettingsTest, GotItAndHelpOffAreRemembered)
{
    TamblorProcessor processor;
    auto editor = std::make_unique<TamblorEditor> (processor);
    ASSERT_TRUE (editor->helpHint.isVisible());
    EXPECT_TRUE (editor->helpToggle.getToggleState());

    clickInOrder (*editor, editor->helpHint);
    EXPECT_FALSE (editor->helpHint.isVisible());
    EXPECT_TRUE (EditorSettings::readBool ("helpHintSeen", false));

    // The new editor is built before the assignment destroys the old one, so for a moment two
    // windows share the processor.
    editor = std::make_unique<TamblorEditor> (processor);
    EXPECT_FALSE (editor->helpHint.isVisible());
    // Once seen, the hint is not merely hidden: it has no parent at all.
    EXPECT_EQ (editor->helpHint.getParentComponent(), nullptr);
    EXPECT_TRUE (editor->helpToggle.getToggleState());

    // The bubble forced back for a developer, whatever is stored.
    ::setenv ("BORVANE_HELPHINT", "1", 1);
    editor = std::make_unique<TamblorEditor> (processor);
    ::unsetenv ("BORVANE_HELPHINT");
    EXPECT_TRUE (editor->helpHint.isVisible());

    // Help switched off by the user: stored, and the next window opens without tips or bubble.
    clickInOrder (*editor, editor->helpToggle);
    EXPECT_FALSE (editor->helpToggle.getToggleState());
    EXPECT_EQ (editor->helpTips, nullptr);
    EXPECT_EQ (editor->statusText, "HELP OFF (THE ? TOP RIGHT SWITCHES IT BACK ON)");
    // The key holds the opposite of the button: toggle off is stored as helpOff true.
    EXPECT_TRUE (EditorSettings::readBool ("helpOff", false));
    editor = std::make_unique<TamblorEditor> (processor);
    EXPECT_FALSE (editor->helpToggle.getToggleState());
    EXPECT_EQ (editor->helpTips, nullptr);

    clickInOrder (*editor, editor->helpToggle);
    EXPECT_EQ (editor->statusText, "HELP ON");
    EXPECT_NE (editor->helpTips, nullptr);
    EXPECT_FALSE (EditorSettings::readBool ("helpOff", true));
}

TEST_F (EditorSettingsTest, LogTimeAndTheDrawReminderSwitchPersist)
{
    TamblorProcessor processor;
    {
        TamblorEditor editor (processor);
        EXPECT_FALSE (editor.envelopeEditor.isLogTime());
        editor.envelopeEditor.onLogTimeChanged (true);
        // Ticking the box without a notification stores nothing by itself; the click on the button
        // below is what takes the tick over.
        editor.drawNotice.toggle.setToggleState (true, juce::dontSendNotification);
        clickInOrder (editor, editor.drawNotice.primaryButton);
        EXPECT_TRUE (editor.drawNoticeOff);
    }
    EXPECT_TRUE (EditorSettings::readBool ("logTime", false));
    // The sound's own switch is the integer 1.
    const auto stored = processor.parameters.state.getProperty ("drawNoticeOff");
    // A strict type check: a stored bool would also convert to 1 but would fail here.
    EXPECT_TRUE (stored.isInt());
    EXPECT_EQ ((int) stored, 1);

    // The two switches come back by different routes: logTime from the settings file,
    // drawNoticeOff from the state of the processor, which is still the same one.
    TamblorEditor again (processor);
    EXPECT_TRUE (again.envelopeEditor.isLogTime());
    EXPECT_TRUE (again.drawNoticeOff);
}
