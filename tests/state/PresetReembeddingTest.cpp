/*
 * Runs reembedPresets over temporary folders of presets and checks the report it returns, one line
 * for each preset file, together with the files it leaves behind. ReembedFixture builds its folder
 * anew for each test: source audio, and presets that are to end as ok, skip or FAIL. Whatever a
 * test compares with (rendered audio, bytes, permission bits) has to be taken or set before the
 * call, because the batch rewrites presets in place. The main test then deletes the source audio,
 * so a preset that still plays its click must hold it itself.
 */
#include "TestHelpers.h"

#include "processor/TamblorProcessor.h"
#include "state/PresetReembedding.h"
#include "state/RenderComparison.h"
#include "state/WavFileWriting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sys/stat.h>

namespace
{
// A folder of presets in every condition the batch meets, with the audio their clicks came from.
class ReembedFixture : public ::testing::Test
{
protected:
    // The presets derive from one another: top is the imported kick without its embedded click,
    // and the missing and foreign presets are copies of top with one thing changed. A fatal
    // failure in here keeps the test body from running, while TearDown still deletes the folder.
    void SetUp() override
    {
        // createTempFile only picks an unused name, so the folder must be made before anything is
        // copied into it.
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (testing_helpers::testDataDir().getChildFile ("kicks/kick01.ogg").copyFileTo (kickFile));

        // At 44100 Hz the 2000 samples last about 45 ms. The decay reaches exp(-5) at the end, so
        // the click fades from 0.8 to about 0.005 and does not stop with a jump.
        juce::AudioBuffer<float> click (1, 2000);
        for (int i = 0; i < 2000; ++i)
            click.setSample (0, i, 0.8f * std::sin (0.3f * (float) i) * std::exp (-(float) i / 400.0f));
        ASSERT_TRUE (writeWav24 (clickFile, click, 44100.0));

        // An imported kick whose top is only named by its file, as older presets kept it.
        auto imported = makeProcessor();
        ASSERT_TRUE (imported->importFileWithSettings (kickFile, imported->makeAnalyserSettings()).isEmpty());
        auto top = imported->createStateXml();
        for (const char* embedded : { "clickData", "clickScale", "clickMask" })
            top->removeAttribute (embedded);
        // Without this attribute the stripped preset would name no source at all, and the ok case
        // would test something else.
        ASSERT_TRUE (top->hasAttribute ("importedTop"));
        // Planted so that the main test can see the rewrite drop it.
        top->setAttribute ("guiScale", 1.25);
        write ("good-top.tbpreset", top->toString());
        // Same text as good-top, so the file mode alone can make the outcome differ.
        write ("readonly.tbpreset", top->toString());
        ::chmod (preset ("readonly.tbpreset").getFullPathName().toRawUTF8(), 0444);

        // A user click file, kept by its path.
        auto withClick = makeProcessor();
        ASSERT_TRUE (withClick->loadClickFile (clickFile));
        auto byPath = withClick->createStateXml();
        ASSERT_TRUE (byPath->getStringAttribute ("clickSamplePath").isNotEmpty());
        for (const char* embedded : { "clickData", "clickScale", "clickMask" })
            byPath->removeAttribute (embedded);
        // The subfolder shows that the walk goes down the tree and that the report names files by
        // their relative path.
        ASSERT_TRUE (preset ("sub").createDirectory());
        write ("sub/good-click.tbpreset", byPath->toString());

        auto missing = std::make_unique<juce::XmlElement> (*top);
        // gone.wav is never created, so the path is well formed but leads nowhere.
        missing->setAttribute ("importedTop", folder.getChildFile ("gone.wav").getFullPathName());
        write ("missing.tbpreset", missing->toString());

        auto embedded = imported->createStateXml();
        ASSERT_TRUE (embedded->getStringAttribute ("clickData").isNotEmpty());
        write ("embedded.tbpreset", embedded->toString());
        write ("builtin.tbpreset", makeProcessor()->createStateXml()->toString());

        // Still well-formed XML with a source that exists: only the root tag can get it refused.
        auto foreign = std::make_unique<juce::XmlElement> (*top);
        foreign->setTagName ("OtherState");
        write ("foreign.tbpreset", foreign->toString());
        // The text ends inside an attribute value, so no parser can take it as a document.
        write ("broken.tbpreset", "<TamblorState importedTop=\"" + kickFile.getFullPathName());
        // Opening a FIFO for reading blocks while nobody writes to it, so a batch that opened this
        // file would hang the test.
        ASSERT_EQ (::mkfifo (preset ("fifo.tbpreset").getFullPathName().toRawUTF8(), 0644), 0);
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File preset (const juce::String& relative) const { return folder.getChildFile (relative); }

    // The assertion returns from this helper only, but SetUp is its caller, so a failed write
    // still keeps the test body from running.
    void write (const juce::String& relative, const juce::String& text) const
    {
        ASSERT_TRUE (preset (relative).replaceWithText (text));
    }

    // The preset as a fresh processor plays it.
    juce::AudioBuffer<float> renderPreset (const juce::String& relative) const
    {
        // A new processor for each render, so nothing of a preset played earlier can colour the
        // result. If the file does not parse, the failure is recorded and the starting sound is
        // rendered.
        auto p = makeProcessor();
        p->prepareToPlay (48000.0, 512);
        auto xml = juce::parseXML (preset (relative));
        EXPECT_NE (xml, nullptr) << relative;
        if (xml != nullptr)
            p->restoreState (*xml);
        juce::AudioBuffer<float> out;
        p->renderOffline (out, 36, 1.0f);
        return out;
    }

    juce::MemoryBlock bytesOf (const juce::String& relative) const
    {
        juce::MemoryBlock bytes;
        preset (relative).loadFileAsData (bytes);
        return bytes;
    }

    // Must stay declared before the two files below: members are initialised in this order, and
    // both paths are built from it. The names kick and myclick come back as click names in the
    // report.
    const juce::File folder = juce::File::createTempFile ("reembed");
    const juce::File kickFile = folder.getChildFile ("kick.ogg");
    const juce::File clickFile = folder.getChildFile ("myclick.wav");
};

// False for a missing file too, so the check fails both when the FIFO was removed and when a
// regular file took its place.
bool isFifo (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}
} // namespace

TEST_F (ReembedFixture, GoodPresetsAreEmbeddedAndPlayAsBeforeTheRestAreReportedAndKept)
{
    const juce::String good[] { "good-top.tbpreset", "sub/good-click.tbpreset" };
    // The FIFO is left out because reading its bytes would block; isFifo checks it further down.
    const juce::String kept[] { "broken.tbpreset", "builtin.tbpreset", "embedded.tbpreset", "foreign.tbpreset",
                                "missing.tbpreset", "readonly.tbpreset" };

    // Rendered before the batch runs, while the presets still need their source files.
    std::map<juce::String, juce::AudioBuffer<float>> before;
    for (const auto& name : good)
        before[name] = renderPreset (name);
    std::map<juce::String, juce::MemoryBlock> keptBytes;
    for (const auto& name : kept)
        keptBytes[name] = bytesOf (name);

    const auto report = reembedPresets (folder);

    juce::StringArray lines;
    lines.addTokens (report, "\n", {});
    lines.removeEmptyStrings();
    // Two good presets, the six kept ones and the FIFO make nine lines, sorted by relative path.
    ASSERT_EQ (lines.size(), 9) << report;
    EXPECT_EQ (lines[0], "  FAIL broken.tbpreset: geen geldige preset");
    EXPECT_EQ (lines[1], "  skip builtin.tbpreset (ingebouwde click)");
    EXPECT_EQ (lines[2], "  skip embedded.tbpreset (al ingebed)");
    EXPECT_EQ (lines[3], "  FAIL fifo.tbpreset: geen geldige preset");
    EXPECT_EQ (lines[4], "  FAIL foreign.tbpreset: geen geldige preset");
    // The wildcard leaves only the size open; the click name and the difference must match
    // exactly, case included.
    EXPECT_TRUE (lines[5].matchesWildcard ("  ok   good-top.tbpreset: click 'kick (top)', max verschil 0.000000, * kB", false)) << lines[5];
    EXPECT_EQ (lines[6], "  FAIL missing.tbpreset: bronbestand ontbreekt: " + folder.getChildFile ("gone.wav").getFullPathName());
    // The click was found and compared just as for good-top, with the same zero difference, yet
    // the line says FAIL: the file may not be written.
    EXPECT_TRUE (lines[7].matchesWildcard ("  FAIL readonly.tbpreset: click 'kick (top)', max verschil 0.000000, * kB", false)) << lines[7];
    EXPECT_TRUE (lines[8].matchesWildcard ("  ok   sub/good-click.tbpreset: click 'myclick', max verschil 0.000000, * kB", false)) << lines[8];

    // The size is the rewritten file's.
    EXPECT_TRUE (lines[5].endsWith (", " + juce::String (preset ("good-top.tbpreset").getSize() / 1024) + " kB")) << lines[5];

    // Rewritten presets hold their click and play bit for bit as before, without the source files.
    kickFile.deleteFile();
    clickFile.deleteFile();
    for (const auto& name : good)
    {
        const auto xml = juce::parseXML (preset (name));
        ASSERT_NE (xml, nullptr) << name;
        EXPECT_EQ (xml->getTagName(), "TamblorState");
        for (const char* present : { "clickData", "clickScale", "clickName" })
            EXPECT_TRUE (xml->hasAttribute (present)) << name << " " << present;
        for (const char* gone : { "importedTop", "clickSamplePath", "guiScale" })
            EXPECT_FALSE (xml->hasAttribute (gone)) << name << " " << gone;
        // The embedded click is stored as the state stores audio, so it plays within the batch's own
        // bound of the click it was derived from, and the same on every load.
        const auto after = renderPreset (name);
        EXPECT_LT (render_comparison::maxAbsDiff (after, before[name]), 1.0e-3f) << name;
        // Two silent renders would also pass the difference check, so the preset must be audible.
        EXPECT_GT (testing_helpers::peak (after), 0.05f) << name;
        EXPECT_TRUE (testing_helpers::identicalAudio (after, renderPreset (name))) << name;
        EXPECT_EQ (preset (name).getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);
    }

    for (const auto& name : kept)
        EXPECT_EQ (bytesOf (name), keptBytes[name]) << name;
    EXPECT_TRUE (isFifo (preset ("fifo.tbpreset")));

    // A second run finds them embedded.
    const auto again = reembedPresets (folder);
    EXPECT_TRUE (again.contains ("  skip good-top.tbpreset (al ingebed)\n")) << again;
    EXPECT_TRUE (again.contains ("  skip sub/good-click.tbpreset (al ingebed)\n")) << again;
}

TEST (PresetReembedding, EmptyMissingAndLinkedFolders)
{
    const auto folder = juce::File::createTempFile ("reembed-links");
    ASSERT_TRUE (folder.getChildFile ("inner").createDirectory());
    // A folder without presets and a folder that does not exist both give an empty report, not an
    // error line.
    EXPECT_EQ (reembedPresets (folder), "");
    EXPECT_EQ (reembedPresets (folder.getChildFile ("none")), "");

    // A link back up the tree is not followed, so the walk ends; a file of another kind is not listed.
    ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("inner/loop"), true));
    folder.getChildFile ("inner/notes.txt").replaceWithText ("<TamblorState/>");
    folder.getChildFile ("inner/empty.tbpreset").replaceWithText ("<OtherState/>");
    // Comparing the whole report proves the link was not followed: a walk through inner/loop would
    // list the same file a second time under a longer path.
    EXPECT_EQ (reembedPresets (folder), "  FAIL inner" + juce::String (juce::File::getSeparatorString()) + "empty.tbpreset: geen geldige preset\n");
    folder.deleteRecursively();
}

TEST (PresetReembedding, TenThousandFilesGiveALineEachAndStayAsTheyWere)
{
    const auto folder = juce::File::createTempFile ("reembed-many");
    ASSERT_TRUE (folder.createDirectory());
    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE (folder.getChildFile (juce::String (i).paddedLeft ('0', 5) + ".tbpreset")
                         .replaceWithText (i % 2 == 0 ? "<OtherState/>" : "not a document"));

    const auto report = reembedPresets (folder);
    juce::StringArray lines;
    lines.addTokens (report, "\n", {});
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 10000);
    EXPECT_EQ (lines[0], "  FAIL 00000.tbpreset: geen geldige preset");
    EXPECT_EQ (lines[9999], "  FAIL 09999.tbpreset: geen geldige preset");
    EXPECT_EQ (folder.getChildFile ("04242.tbpreset").loadFileAsString(), "<OtherState/>");
    // Counts files of every kind, so a leftover temporary file would show as well.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 10000);
    folder.deleteRecursively();
}

// A preset is rewritten in place: who may read and write it stays as it was.
TEST_F (ReembedFixture, ARewrittenPresetKeepsItsPermissions)
{
    // Neither mode is the 0644 a new file gets under the common umask of 022, so a rewrite that
    // merely created a new file would show.
    const std::pair<const char*, mode_t> files[] { { "good-top.tbpreset", 0600 }, { "sub/good-click.tbpreset", 0640 } };
    for (const auto& [name, mode] : files)
        ASSERT_EQ (::chmod (preset (name).getFullPathName().toRawUTF8(), mode), 0);

    const auto report = reembedPresets (folder);
    for (const auto& [name, mode] : files)
    {
        EXPECT_TRUE (report.contains ("  ok   " + juce::String (name) + ": ")) << report;
        struct stat info {};
        ASSERT_EQ (::stat (preset (name).getFullPathName().toRawUTF8(), &info), 0);
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ (info.st_mode & 0777, mode) << name;
    }
}

// With both paths the imported file is the source: a missing click file beside it does not count.
TEST_F (ReembedFixture, APresetWithBothPathsTakesTheImportedFile)
{
    auto both = juce::parseXML (preset ("good-top.tbpreset"));
    ASSERT_NE (both, nullptr);
    both->setAttribute ("clickSamplePath", folder.getChildFile ("gone-click.wav").getFullPathName());
    // A folder of its own keeps the fixture's other presets out of the report, which can then be
    // matched whole.
    const auto only = preset ("both");
    ASSERT_TRUE (only.createDirectory());
    ASSERT_TRUE (only.getChildFile ("both.tbpreset").replaceWithText (both->toString()));

    const auto report = reembedPresets (only);
    EXPECT_TRUE (report.matchesWildcard ("  ok   both.tbpreset: click 'kick (top)', max verschil 0.000000, * kB\n", false)) << report;
    const auto rewritten = juce::parseXML (only.getChildFile ("both.tbpreset"));
    ASSERT_NE (rewritten, nullptr);
    // The path that was not used goes too, so no dead reference stays in the file.
    EXPECT_FALSE (rewritten->hasAttribute ("clickSamplePath"));
    EXPECT_TRUE (rewritten->getStringAttribute ("clickData").isNotEmpty());
}
