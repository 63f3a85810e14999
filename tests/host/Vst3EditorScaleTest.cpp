#include "HostedPlugin.h"

// A host on a HiDPI screen sets its content scale on the plug-in's view, at opening and whenever
// the window moves to another screen. That scale and the size the sound was saved with multiply:
// neither replaces the other.
TEST (Vst3Host, HostContentScaleMultipliesTheWindowsOwnSize)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "the plug-in's window needs a display";

    auto plugin = HostedPlugin::load();
    ASSERT_NE (plugin, nullptr);

    // 125 % chosen in an earlier window; this instance's sound holds no scale of its own.
    const auto settings = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
                              .getChildFile ("Orvalle Audio/Borvane.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText ("<PROPERTIES><VALUE name=\"guiScale\" val=\"1.25\"/>"
                                           "<VALUE name=\"helpHintSeen\" val=\"1\"/></PROPERTIES>\n"));

    {
        const HostedPlugin::Window window (*plugin);
        auto* editor = window.editor.get();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1225);
        EXPECT_EQ (editor->getHeight(), 905);

        for (const auto& [hostScale, width, height] : {std::tuple {2.0f, 2450, 1810}, {1.5f, 1838, 1358}, {1.0f, 1225, 905}})
        {
            editor->setScaleFactor (hostScale);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            EXPECT_EQ (editor->getWidth(), width) << hostScale;
            EXPECT_EQ (editor->getHeight(), height) << hostScale;
        }
    }
    settings.getParentDirectory().deleteRecursively();
}
