/*
 * Exercises how presets are named, listed, loaded, saved and carried over from an older folder, on
 * temporary folders reached through the fixture. A preset's name is its path below the folder,
 * with forward slashes and without the extension. Many tests write small files that differ in the
 * length parameter, load one by name and read length back to learn which file was used. The older
 * folder is looked at when a processor is made, so the tests of the carry-over must fill it before
 * they call makeProcessor.
 */
#include "PresetTestHelpers.h"

#include "state/FactoryArchive.h"
#include "state/PresetFolders.h"
#include "state/UserFolders.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace preset_test;

namespace
{
using Presets = PresetFolders;

// The state as text without its preset name, so that two states with the same sound compare equal
// whatever they are called.
juce::String soundOf (TamblorProcessor& p)
{
    auto xml = p.createStateXml();
    xml->removeAttribute ("presetName");
    return xml->toString();
}

// Creates the parent folder first, so names with a category such as Cat/Kick work. The document
// sets length and nothing else, which makes that value the mark of the file.
void writePreset (const juce::File& file, float length)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TamblorState cutVer=\"2\"><PARAM id=\"length\" value=\"" + juce::String (length) + "\"/></TamblorState>\n");
}
} // namespace

TEST_F (Presets, UserPresetHidesTheFactoryPresetOfTheSameName)
{
    auto p = makeProcessor();
    // Each file has its own length: 900 or 950 means the factory folder, 1200 or 1300 the user
    // folder.
    writePreset (factoryFolder().getChildFile ("Shared.tbpreset"), 900.0f);
    writePreset (factoryFolder().getChildFile ("Only Factory.tbpreset"), 950.0f);
    writePreset (userFolder().getChildFile ("Shared.tbpreset"), 1200.0f);
    writePreset (userFolder().getChildFile ("Default.tbpreset"), 1300.0f);

    const auto names = p->getPresetNames();
    EXPECT_EQ (std::count (names.begin(), names.end(), juce::String ("Shared")), 1);
    EXPECT_EQ (std::count (names.begin(), names.end(), juce::String ("Default")), 1);
    EXPECT_TRUE (names.contains ("Only Factory"));
    // The four files add only two names to the 13: Shared counts once although it lies in both
    // folders, and Default was there already.
    EXPECT_EQ (names.size(), 13 + 2);

    ASSERT_TRUE (p->loadPreset ("Shared"));
    EXPECT_NEAR (p->getParameterValue ("length"), 1200.0f, 0.5f);
    ASSERT_TRUE (p->loadPreset ("Default"));
    EXPECT_NEAR (p->getParameterValue ("length"), 1300.0f, 0.5f);
    ASSERT_TRUE (p->loadPreset ("Only Factory"));
    EXPECT_NEAR (p->getParameterValue ("length"), 950.0f, 0.5f);

    // A user file that does not parse hides the factory folder's file, not the archive's entry.
    userFolder().getChildFile ("Shared.tbpreset").replaceWithText ("not a preset");
    userFolder().getChildFile ("Default.tbpreset").replaceWithText ("not a preset");
    // The factory folder still holds a valid Shared with length 900, but the broken user file
    // stands in front of it. Default goes on to the archive's entry and its length of 600.
    EXPECT_FALSE (p->loadPreset ("Shared"));
    ASSERT_TRUE (p->loadPreset ("Default"));
    EXPECT_NEAR (p->getParameterValue ("length"), 600.0f, 0.5f);
}

TEST_F (Presets, SavedNamesWithBackslashesAndDotsAreListedAndLoadAgain)
{
    auto p = makeProcessor();
    p->setParameterValue ("length", 444.0f);

    // Outer spaces are trimmed and the backslash becomes a slash, so the part before it turns into
    // a subfolder.
    ASSERT_TRUE (p->savePreset ("  Club\\Kick One  "));
    EXPECT_EQ (p->presetName, "Club/Kick One");
    EXPECT_TRUE (userFolder().getChildFile ("Club").getChildFile ("Kick One.tbpreset").existsAsFile());

    // The extension has to be appended, not put in place of the text after the last dot, which
    // would save this as My.Kick.tbpreset.
    ASSERT_TRUE (p->savePreset ("My.Kick.v2"));
    EXPECT_TRUE (userFolder().getChildFile ("My.Kick.v2.tbpreset").existsAsFile());

    const auto names = p->getPresetNames();
    EXPECT_TRUE (names.contains ("Club/Kick One"));
    EXPECT_TRUE (names.contains ("My.Kick.v2"));

    // Loading into a second processor proves the value comes from the file: in the first one
    // length is 444 already.
    auto q = makeProcessor();
    for (const auto* name : {"Club/Kick One", "My.Kick.v2"})
    {
        ASSERT_TRUE (q->loadPreset (name)) << name;
        EXPECT_EQ (q->presetName, name);
        EXPECT_NEAR (q->getParameterValue ("length"), 444.0f, 0.5f);
    }

    // Saving again replaces the file whole and leaves no temporary file behind.
    p->setParameterValue ("length", 555.0f);
    ASSERT_TRUE (p->savePreset ("My.Kick.v2"));
    ASSERT_TRUE (q->loadPreset ("My.Kick.v2"));
    EXPECT_NEAR (q->getParameterValue ("length"), 555.0f, 0.5f);
    EXPECT_EQ (userFolder().findChildFiles (juce::File::findFiles, true, "*.tmp").size(), 0);

    // A preset file is the state document with its name, in the default text format.
    const auto text = userFolder().getChildFile ("My.Kick.v2.tbpreset").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("presetName=\"My.Kick.v2\""));
}

TEST_F (Presets, InterfaceScaleStaysAcrossLoadsAndNeverGoesIntoAFile)
{
    auto p = makeProcessor();
    userFolder().getChildFile ("Scaled.tbpreset").replaceWithText ("<TamblorState cutVer=\"2\" guiScale=\"0.75\"><PARAM id=\"length\" value=\"800\"/></TamblorState>");

    // Three cases follow: a scale in the session wins over the 0.75 in the file, a session without
    // a scale does not take the file's, and saving leaves the scale out of the file but keeps it
    // in the session.
    p->parameters.state.setProperty ("guiScale", 1.25, nullptr);
    ASSERT_TRUE (p->loadPreset ("Scaled"));
    EXPECT_DOUBLE_EQ ((double) p->parameters.state.getProperty ("guiScale"), 1.25);

    p->parameters.state.removeProperty ("guiScale", nullptr);
    ASSERT_TRUE (p->loadPreset ("Scaled"));
    EXPECT_FALSE (p->parameters.state.hasProperty ("guiScale"));

    p->parameters.state.setProperty ("guiScale", 1.5, nullptr);
    ASSERT_TRUE (p->savePreset ("Saved"));
    EXPECT_FALSE (userFolder().getChildFile ("Saved.tbpreset").loadFileAsString().contains ("guiScale"));
    EXPECT_DOUBLE_EQ ((double) p->parameters.state.getProperty ("guiScale"), 1.5);
}

TEST_F (Presets, ListingIsSortedIgnoringCaseAndFindsAnyExtensionCase)
{
    auto p = makeProcessor();
    for (const auto* name : {"bass Drop", "Zed", "apple", "Beta/inner", "alpha/Outer"})
        writePreset (userFolder().getChildFile (juce::String (name) + ".tbpreset"), 700.0f);
    writePreset (userFolder().getChildFile ("Loud.TBPRESET"), 1500.0f);
    userFolder().getChildFile ("notes.txt").replaceWithText ("x");

    const auto names = p->getPresetNames();
    // Checks neighbours over the whole list, archive names included. A plain byte order would put
    // Zed before apple and fail here.
    for (int i = 1; i < names.size(); ++i)
        EXPECT_LE (names[i - 1].compareIgnoreCase (names[i]), 0) << names[i - 1] << " / " << names[i];
    EXPECT_LT (names.indexOf ("bass Drop"), names.indexOf ("Default"));
    // The category is compared as part of the name: al comes before ap, so folders are not grouped
    // ahead of single presets.
    EXPECT_LT (names.indexOf ("alpha/Outer"), names.indexOf ("apple"));
    EXPECT_FALSE (names.contains ("notes"));

    ASSERT_TRUE (names.contains ("Loud"));
    ASSERT_TRUE (p->loadPreset ("Loud"));
    EXPECT_NEAR (p->getParameterValue ("length"), 1500.0f, 0.5f);
    // The lookup returns the file as it is spelled on disk. A path built from the name plus
    // .tbpreset would miss it on a file system that respects case.
    EXPECT_EQ (resolvePresetFile ("Loud").getFileName(), "Loud.TBPRESET");
}

TEST_F (Presets, ListingSurvivesSymlinkCyclesAndSkipsSpecialFiles)
{
    auto p = makeProcessor();
    writePreset (userFolder().getChildFile ("Cat/Kick.tbpreset"), 700.0f);
    // Cat/up leads back to the user folder, so a walk that follows links would find
    // Cat/up/Cat/Kick, Cat/up/Cat/up/Cat/Kick and so on.
    ASSERT_EQ (symlink ("..", userFolder().getChildFile ("Cat/up").getFullPathName().toRawUTF8()), 0);
    const auto fifo = userFolder().getChildFile ("Pipe.tbpreset");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const auto names = listRelativeFiles (userFolder(), "*.tbpreset");
    EXPECT_TRUE (names.contains ("Cat/Kick"));
    EXPECT_FALSE (names.contains ("Pipe"));
    // The limit leaves room for a name or two reached through the link, but not for a walk that
    // keeps going round.
    EXPECT_LT (names.size(), 4);

    // Opening a FIFO would block: it is never read, so the name loads nothing.
    EXPECT_FALSE (p->loadPreset ("Pipe"));
}

TEST_F (Presets, ArchivePresetsAreFoundOnlyByTheirExactName)
{
    auto p = makeProcessor();
    // The name must match in letter case and include its category; neither the lower-case form nor
    // 808 Boom alone finds the entry.
    EXPECT_NE (readArchivePresetXml ("Orvalle Kicks/808 Boom"), nullptr);
    EXPECT_EQ (readArchivePresetXml ("orvalle kicks/808 boom"), nullptr);
    EXPECT_EQ (readArchivePresetXml ("808 Boom"), nullptr);

    // A load that fails must not leave an undo step, or the next undo would seem to do nothing.
    const auto before = p->undoStack.size();
    EXPECT_FALSE (p->loadPreset ("default"));
    EXPECT_FALSE (p->loadPreset ("Orvalle Kicks/808 boom"));
    EXPECT_EQ (p->undoStack.size(), before);
    EXPECT_TRUE (p->loadPreset ("Orvalle Kicks/808 Boom"));
}

TEST_F (Presets, ArchiveEntryNames)
{
    // Every leading ./ is stripped, backslashes become slashes and the extension goes in any
    // letter case. A folder entry, a file of another kind and a null entry give an empty name,
    // which stands for no preset.
    const std::pair<const char*, const char*> cases[] {
        {"Default.tbpreset", "Default"},
        {"./Orvalle Kicks/A.tbpreset", "Orvalle Kicks/A"},
        {"Cat\\B.TBPRESET", "Cat/B"},
        {"Orvalle Kicks/", ""},
        {"readme.txt", ""},
        {"././x.TbPreset", "x"},
    };
    for (const auto& [file, name] : cases)
    {
        juce::ZipFile::ZipEntry entry;
        entry.filename = file;
        EXPECT_EQ (archivePresetName (&entry), juce::String (name)) << file;
    }
    EXPECT_EQ (archivePresetName (nullptr), juce::String());
}

TEST_F (Presets, SavingANameLoadsWhatWasSavedAndListsItOnce)
{
    // The user folder holds the name in another extension case, or in both: the save writes
    // over the file the name loads.
    for (const auto& existing : {juce::StringArray {"Loud.TBPRESET"}, juce::StringArray {"Loud.TBPRESET", "Loud.tbpreset"}})
    {
        // Clears what the round before left; writePreset makes the folder again.
        userFolder().deleteRecursively();
        for (const auto& f : existing)
            writePreset (userFolder().getChildFile (f), 1500.0f);

        auto p = makeProcessor();
        p->setParameterValue ("length", 420.0f);
        ASSERT_TRUE (p->savePreset ("Loud"));
        // Moves length away from the saved 420, so the load has to bring it back. In the second
        // round both spellings exist, and a save to one with a load from the other would give
        // 1500.
        p->setParameterValue ("length", 1000.0f);
        ASSERT_TRUE (p->loadPreset ("Loud")) << existing.joinIntoString (" ");
        EXPECT_NEAR (p->getParameterValue ("length"), 420.0f, 0.5f) << existing.joinIntoString (" ");
        const auto names = p->getPresetNames();
        EXPECT_EQ (std::count (names.begin(), names.end(), juce::String ("Loud")), 1);
        EXPECT_EQ (userFolder().findChildFiles (juce::File::findFiles, false, "*").size(), existing.size())
            << "no second file of the name";
    }
}

TEST_F (Presets, AFileNamedOnlyByItsExtensionIsNotListed)
{
    // Cutting the extension off these two would leave an empty name and Cat/, neither of which
    // names a preset.
    writePreset (userFolder().getChildFile (".tbpreset"), 700.0f);
    writePreset (userFolder().getChildFile ("Cat/.tbpreset"), 700.0f);
    writePreset (userFolder().getChildFile (".hidden kick.tbpreset"), 710.0f);
    auto p = makeProcessor();
    const auto names = p->getPresetNames();
    EXPECT_FALSE (names.contains (""));
    EXPECT_FALSE (names.contains ("Cat/"));
    EXPECT_TRUE (names.contains (".hidden kick")); // a hidden file with a name still counts
}

TEST_F (Presets, OlderFolderIsWatchedUntilItHasSomethingToCarryOver)
{
    // The older folder exists but is empty at the first start: presets that show up there
    // later are carried over at a later start.
    const auto older = documents.getChildFile ("Orvalle Audio").getChildFile ("Tamblor");
    older.createDirectory();
    // Made only for the first look at the older folder, which is still empty. That look must not
    // count as the one carry-over.
    makeProcessor();
    writePreset (older.getChildFile ("Late.tbpreset"), 1212.0f);
    auto p = makeProcessor();
    ASSERT_TRUE (p->getPresetNames().contains ("Late"));
    EXPECT_TRUE (userFolder().getChildFile ("Late.tbpreset").existsAsFile());

    // Once carried over, deleting it keeps it deleted.
    userFolder().getChildFile ("Late.tbpreset").deleteFile();
    // Written and deleted again, so the user folder has no presets, just as at a first start. Late
    // must stay away all the same, so an empty folder alone does not start another carry-over.
    writePreset (userFolder().getChildFile ("Mine.tbpreset"), 800.0f);
    userFolder().getChildFile ("Mine.tbpreset").deleteFile();
    EXPECT_FALSE (makeProcessor()->getPresetNames().contains ("Late"));
}

// The older folder's presets come over once; nothing in the new folder is overwritten, and a
// preset deleted afterwards stays deleted.
TEST_F (Presets, OlderFolderIsCarriedOverOnceWithoutOverwriting)
{
    const auto older = documents.getChildFile ("Orvalle Audio").getChildFile ("Tamblor");
    writePreset (older.getChildFile ("Old Kick.tbpreset"), 1111.0f);
    writePreset (older.getChildFile ("Cat/Old Two.tbpreset"), 1112.0f);
    // create also makes the missing Clicks folder, which has to exist before the text is written.
    older.getChildFile ("Clicks/Snap.wav").create();
    older.getChildFile ("Clicks/Snap.wav").replaceWithText ("older click");

    // The same click file with other content: the carry-over has to add what is missing and leave
    // this one alone. A user folder that holds clicks but no presets does not stop it.
    userFolder().getChildFile ("Clicks").createDirectory();
    userFolder().getChildFile ("Clicks/Snap.wav").replaceWithText ("newer click");

    auto p = makeProcessor();
    EXPECT_TRUE (userFolder().getChildFile ("Old Kick.tbpreset").existsAsFile());
    EXPECT_TRUE (userFolder().getChildFile ("Cat/Old Two.tbpreset").existsAsFile());
    EXPECT_EQ (userFolder().getChildFile ("Clicks/Snap.wav").loadFileAsString(), "newer click");
    // The presets are copied, not moved, so the older folder stays complete.
    EXPECT_TRUE (older.getChildFile ("Old Kick.tbpreset").existsAsFile());
    ASSERT_TRUE (p->loadPreset ("Old Kick"));
    EXPECT_NEAR (p->getParameterValue ("length"), 1111.0f, 0.5f);

    userFolder().getChildFile ("Old Kick.tbpreset").deleteFile();
    userFolder().getChildFile ("Cat").deleteRecursively();
    // Another start with the presets still in the older folder, where a repeated carry-over would
    // bring them back.
    auto q = makeProcessor();
    EXPECT_FALSE (q->getPresetNames().contains ("Old Kick"));
    EXPECT_FALSE (userFolder().getChildFile ("Old Kick.tbpreset").exists());
}

TEST_F (Presets, OlderFolderIsIgnoredWhileTheNewOneHoldsPresets)
{
    writePreset (userFolder().getChildFile ("Mine.tbpreset"), 800.0f);
    writePreset (documents.getChildFile ("Orvalle Audio/Tamblor/Old.tbpreset"), 900.0f);
    // Called for its effect alone; the result is not used.
    getUserPresetFolder();
    EXPECT_FALSE (userFolder().getChildFile ("Old.tbpreset").exists());
}

// Without a Documents folder the presets live under the home folder, never at the root.
TEST_F (Presets, NoDocumentsFolderFallsBackToTheHomeFolder)
{
    const auto home = root.getChildFile ("home");
    home.createDirectory();
    // The old values are noted before setenv replaces them, since the environment belongs to the
    // whole process and so to the tests that run later.
    for (const auto* variable : {"HOME", "XDG_CONFIG_HOME"})
        previous.emplace_back (variable, juce::SystemStats::getEnvironmentVariable (variable, {}));
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    // This variable names the Documents folder directly, so it must be gone for the fallback to be
    // reached.
    unsetenv ("BORVANE_DOCUMENTS_DIR");

    EXPECT_EQ (getDocumentsFolder(), home);
    EXPECT_TRUE (getUserPresetFolder().isAChildOf (home));

    home.getChildFile ("Documents").createDirectory();
    // The folder is looked up again on each call: once home/Documents exists, it is preferred to
    // home itself.
    EXPECT_EQ (getDocumentsFolder(), home.getChildFile ("Documents"));
}

// Bad files load nothing and change nothing; absurd values fall back and still play.
TEST_F (Presets, BadPresetFilesChangeNothing)
{
    // In order: an empty file, a document cut off inside a tag, bytes that are no text, and a
    // well-formed document with another root.
    const char* const bad[] {
        "",
        "<?xml version=\"1.0\"?><TamblorState cutVer=\"2\"><PARAM id=\"length\" val",
        "\x01\x02\x03 binary \xff\xfe",
        "<OtherRoot><PARAM id=\"length\" value=\"900\"/></OtherRoot>",
    };

    auto p = makeProcessor();
    // Starts from a preset other than the default, so a failed load that reset the sound would
    // show in the comparison below.
    ASSERT_TRUE (p->loadPreset ("Orvalle Kicks/Industrial Grind"));
    const auto sound = soundOf (*p);
    const auto name = p->presetName;
    const auto undoSteps = p->undoStack.size();

    // A sound document nested far deeper than any the program writes is refused whole, before
    // the parser's recursion could overflow the stack.
    std::string deep ("<TamblorState cutVer=\"2\"><PARAM id=\"length\" value=\"900\"/>");
    for (int k = 0; k < 1000000; ++k)
        deep += "<e>";
    for (int k = 0; k < 1000000; ++k)
        deep += "</e>";
    deep += "</TamblorState>";

    std::vector<std::string> texts (std::begin (bad), std::end (bad));
    texts.push_back (deep);

    int i = 0;
    for (const auto& text : texts)
    {
        const auto file = userFolder().getChildFile ("Bad " + juce::String (i++) + ".tbpreset");
        // Written as raw bytes so that the binary case reaches the disk unchanged. The counter has
        // already moved on, so a failure message shows one more than the number in the file name.
        file.replaceWithData (text.data(), text.size());
        EXPECT_FALSE (p->loadPreset (file.getFileNameWithoutExtension())) << i;
    }
    EXPECT_EQ (soundOf (*p), sound);
    EXPECT_EQ (p->presetName, name);
    EXPECT_EQ (p->undoStack.size(), undoSteps);

    userFolder().getChildFile ("Absurd.tbpreset").replaceWithText ("<TamblorState><PARAM id=\"length\" value=\"1e300\"/><PARAM id=\"outGain\" value=\"nan\"/>"
                                                                   "<PARAM id=\"distType\" value=\"-7\"/><PARAM id=\"clickGain\" value=\"inf\"/>"
                                                                   "<envelopes><pitch><pt t=\"0\" v=\"1e30\"/><pt t=\"nan\" v=\"5\"/></pitch></envelopes></TamblorState>");
    ASSERT_TRUE (p->loadPreset ("Absurd"));
    // The huge length is held to the parameter's range, while the gain that is not a number takes
    // -2.
    EXPECT_LE (p->getParameterValue ("length"), 3000.0f);
    EXPECT_FLOAT_EQ (p->getParameterValue ("outGain"), -2.0f);
    const auto out = renderKick (*p, 3.1);
    EXPECT_TRUE (testing_helpers::allFinite (out));
    // Silence is finite too, so the check above would not notice a sound that no longer plays.
    EXPECT_GT (testing_helpers::peak (out), 0.0f);
}

// Names that could leave the user folder are refused, for saving and for loading.
TEST_F (Presets, NamesStayInsideTheirFolder)
{
    auto p = makeProcessor();
    const auto outside = documents.getChildFile ("Orvalle Audio/Outside.tbpreset");
    writePreset (outside, 1234.0f);
    // Kept to prove that no refused save wrote over this file.
    const auto before = outside.loadFileAsString();

    // Steps to a parent, an absolute path, a home path, empty and dot segments, and blank names.
    // Cat/../../Outside goes down one folder and up two, so looking only at the start of a name
    // would miss it. Cat//Kick and ./Kick would stay inside the folder but are refused as well.
    for (const auto* name : {"../Outside", "/tmp/Evil", "~/Evil", "Cat//Kick", "./Kick", "Cat/../../Outside", "   ", ""})
    {
        EXPECT_FALSE (p->savePreset (name)) << name;
        EXPECT_FALSE (p->loadPreset (name)) << name;
    }
    EXPECT_EQ (outside.loadFileAsString(), before);
    EXPECT_EQ (p->presetName, "Default");
}

TEST_F (Presets, UnwritableUserFolderMakesSavingFail)
{
    auto p = makeProcessor();
    ASSERT_TRUE (p->savePreset ("Keep"));
    const auto kept = userFolder().getChildFile ("Keep.tbpreset").loadFileAsString();

    // Documents under a plain file: the folder cannot exist.
    const auto plain = root.getChildFile ("plain");
    // A path that runs through a plain file cannot be created even by the superuser, so this half
    // of the test comes before the skip.
    plain.replaceWithText ("x");
    setenv ("BORVANE_DOCUMENTS_DIR", plain.getChildFile ("Documents").getFullPathName().toRawUTF8(), 1);
    EXPECT_FALSE (p->savePreset ("Lost"));
    EXPECT_EQ (p->presetName, "Keep");
    // Points back to the real folder before the second half saves there again.
    setenv ("BORVANE_DOCUMENTS_DIR", documents.getFullPathName().toRawUTF8(), 1);

    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";

    // Applies to the folder as well as its files, so neither a temporary file nor the Cat
    // subfolder can be made in it.
    userFolder().setReadOnly (true, true);
    p->setParameterValue ("length", 2000.0f);
    EXPECT_FALSE (p->savePreset ("Keep"));
    EXPECT_FALSE (p->savePreset ("Cat/New"));
    // Write access must come back before the folder can be cleared away. The checks in between do
    // not end the test when they fail, so this line is still reached.
    userFolder().setReadOnly (false, true);
    // The file still has the text from before length was set to 2000: a failed save leaves the old
    // preset whole.
    EXPECT_EQ (userFolder().getChildFile ("Keep.tbpreset").loadFileAsString(), kept);
}

// One undo after a load brings back the whole previous sound, its click included.
TEST_F (Presets, UndoAfterALoadRestoresThePreviousSound)
{
    auto p = makeProcessor();
    p->setParameterValue ("length", 1500.0f);
    // Runs a pending asynchronous update at once, so the new length is dealt with before the load
    // and not after it.
    p->handleUpdateNowIfNeeded();
    const auto sound = soundOf (*p);
    const auto click = p->clickName;

    ASSERT_TRUE (p->loadPreset ("Orvalle Kicks/Industrial Grind"));
    // The loaded preset brings a click of its own, so the undo below has a click to bring back as
    // well as parameters.
    EXPECT_EQ (p->clickName, "Click 4");
    p->undo();
    EXPECT_EQ (p->clickName, click);
    EXPECT_NEAR (p->getParameterValue ("length"), 1500.0f, 0.5f);
    EXPECT_EQ (soundOf (*p), sound);

    p->redo();
    EXPECT_EQ (p->clickName, "Click 4");
}
