#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "editor/DeviceWatchdog.h"
#include "editor/JackDeviceType.h"
#include "editor/TamblorEditor.h"

#include <iostream>

// The standalone application: the framework's plug-in window and audio set-up, opened only
// where there is a display to put it on. Without one the framework's window code crashes, so
// the application says why and ends with a failure instead.
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            std::cerr << getApplicationName() << ": no display to open a window on; start it from a desktop session, or under xvfb-run" << std::endl;
            setApplicationReturnValue (1);
            quit();
            return;
        }

        // The set-up the user chose, read before the shell can fall back to another device.
        auto wantedSetup = appProperties.getUserSettings()->getXmlValue ("audioSetup");

        window = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(),
            false);
        window->setVisible (true);

        auto& holder = *window->pluginHolder;
        holder.deviceManager.addAudioDeviceType (std::make_unique<JackDeviceType> (getApplicationName()));
        watchdog = std::make_unique<DeviceWatchdog> (holder.deviceManager,
            juce::jmax (1, holder.processor->getMainBusNumOutputChannels()),
            std::move (wantedSetup),
            [this] (const juce::String& text) { showInWindow (text); });
    }

    void shutdown() override
    {
        watchdog = nullptr;
        window = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // Modal dialogs (the audio settings) close first; quitting is tried again after them.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
                {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit(); });
            return;
        }

        quit();
    }

private:
    void showInWindow (const juce::String& text)
    {
        if (window == nullptr || window->pluginHolder == nullptr || window->pluginHolder->processor == nullptr)
            return;
        if (auto* editor = dynamic_cast<TamblorEditor*> (window->pluginHolder->processor->getActiveEditor()))
            editor->showStatus (text);
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<DeviceWatchdog> watchdog;
};

// The framework's standalone entry point creates the application through this function.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
