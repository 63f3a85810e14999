#pragma once

#include "editor/ArrowButton.h"
#include "editor/DrawNotice.h"
#include "editor/ExportButton.h"
#include "editor/HelpHint.h"
#include "editor/HelpTips.h"
#include "editor/HelpToggle.h"
#include "editor/ImportPanel.h"
#include "editor/KeyBar.h"
#include "editor/Knob.h"
#include "editor/RangeFader.h"
#include "editor/RegionFader.h"
#include "editor/SavePanel.h"
#include "editor/Slide.h"
#include "envelope_editor/EnvelopeEditor.h"
#include "look/BorvaneLookAndFeel.h"
#include "look/SharedDefaultLook.h"
#include "processor/UndoSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <utility>
#include <vector>

class TamblorProcessor;

// The plug-in's one window. Message thread, except parameterChanged (any thread).
class TamblorEditor : public juce::AudioProcessorEditor,
                      public juce::DragAndDropContainer,
                      public juce::FileDragAndDropTarget,
                      public juce::TextDragAndDropTarget,
                      public juce::Timer,
                      public juce::AudioProcessorValueTreeState::Listener
{
public:
    using Knob = widgets::Knob;
    using RegionFader = widgets::RegionFader;
    using RangeFader = widgets::RangeFader;
    using KeyBar = widgets::KeyBar;
    using Keyboard = widgets::Keyboard;
    using BendWidget = widgets::BendWidget;
    using PillSwitch = widgets::PillSwitch;
    using Slide = widgets::Slide;
    using ImportPanel = widgets::ImportPanel;
    using DrawNotice = widgets::DrawNotice;
    using HelpToggle = widgets::HelpToggle;
    using HelpTips = widgets::HelpTips;
    using HelpHint = widgets::HelpHint;

    static constexpr int baseWidth = 980, baseHeight = 724, keyBarFullHeight = 62;

    explicit TamblorEditor (TamblorProcessor& processorToEdit);
    ~TamblorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    // Asked while the drag is still hovering; filesDropped is not called for a drag refused here.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInTextDrag (const juce::String& text) override;
    void textDropped (const juce::String& text, int x, int y) override;

    // Runs on the message thread, so unlike parameterChanged it may touch components.
    void timerCallback() override;
    // Any thread, the audio thread included: only bumps the processor's change counter.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Static, so it works from the given area and knobs alone and cannot depend on editor state.
    static void layoutKnobRow (juce::Rectangle<int> area, const std::vector<Knob*>& row);

    //==============================================================================
    void selectCurveTab (int tab);
    void selectKnobCurve (int index);
    void updateModeButton (bool noRelayout);
    void setDrawMode (bool on);
    void setGuiScale (float scale, bool persist);
    // The host's own scale (a HiDPI display): the window is drawn at host scale x guiScale.
    void setScaleFactor (float newScale) override;
    juce::PopupMenu makeScaleMenu();
    void showScaleMenu();
    void updateKeyBar();
    void playHomeKey();
    void performInit();
    void switchImportMode();
    void showDrawNotice (bool force);
    void showRegionHzEditor (int region);
    void resetKeyBarSettings();
    void setHelpEnabled (bool on, bool byUser);
    void dismissHelpHint();
    void showStatus (const juce::String& text);
    // Renders the kick offline for the curve editor's waveform and refreshes its curves.
    void refreshWaveform();
    void rebuildPresetMenu();
    void rebuildClickMenu();

    // Preset and click menus. A rebuild waits while the box's popup is open: the popup's ids
    // belong to the list it was opened with.
    int presetItemId (const juce::String& name) const;
    void stepPreset (int delta);
    void stepClick (int delta);
    void showSavePanel();
    void showClickSavePanel();
    bool isPresetMenuOpen() const noexcept { return presetBox.isPopupActive(); }
    bool isClickMenuOpen() const noexcept { return clickBox.isPopupActive(); }
    // The save panels' actions (SAVE and Return).
    void savePresetFrom (widgets::SavePanel& panel);
    void saveClickFrom (widgets::SavePanel& panel);

    // Import (IMPORT, drops and the developer hook) and re-analysis through the import panel.
    void chooseImportFile();
    void showImportPanel (const juce::String& path);
    void reanalyseSource();
    void applyImportChoice (int buttonChoice); // 0 SAMPLE, 1 SYNTHESIS

    //==============================================================================
    bool modeButtonState[2] {false, false}; // synthesis mode, source present
    // A plain reference is enough, since JUCE requires an editor to be deleted before its
    // processor.
    TamblorProcessor& processor;
    // One instance is shared by all open windows in the process and is deleted with the last
    // pointer to it.
    juce::SharedResourcePointer<SharedDefaultLook> sharedLook; // fonts resolve through the default look
    // Declared ahead of the controls so that it is destroyed after them; a component must not be
    // left with a look-and-feel that is gone.
    BorvaneLookAndFeel lookAndFeel;
    juce::Image wordmark;

    juce::TextButton initButton {"INIT"}, importButton {"IMPORT"}, playButton {"PLAY"};
    ArrowButton undoButton {false}, redoButton {true};
    juce::ComboBox presetBox;
    juce::TextButton savePresetButton {"SAVE"};
    juce::TextButton prevPresetButton {juce::CharPointer_UTF8 ("\xe2\x80\xb9")}, nextPresetButton {juce::CharPointer_UTF8 ("\xe2\x80\xba")},
        prevClickButton {juce::CharPointer_UTF8 ("\xe2\x80\xb9")}, nextClickButton {juce::CharPointer_UTF8 ("\xe2\x80\xba")};
    ExportButton exportButton;
    juce::TextButton pitchTab {"PITCH"}, ampTab {"AMP"}, clickTab {"CLICK"}, distTab {"DIST"}, harmTab {"HARM"};
    std::vector<std::pair<juce::TextButton*, int>> curveTabs;
    juce::Label lengthLabel, lengthValueLabel;
    widgets::GestureSlider lengthSlider; // a double-click reset is part of the gesture it ends
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> lengthAttachment;
    juce::ToggleButton keytrackToggle {"KEYTRACK"};
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> keytrackAttachment;
    KeyBar keyBar;
    juce::Rectangle<int> keyBarArea;
    int keyBarHeight = 0;
    Slide slide;
    bool keyBarShown = false;
    juce::Label rootLabel, rootValueLabel;
    juce::TextButton zeroCentsButton {"0 CT"};
    EnvelopeEditor envelopeEditor;
    juce::ToggleButton oscToggle {"OSC"}, noiseToggle {"NOISE"};
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> noiseAttachment, oscAttachment;
    Knob harmKnob, driveKnob, phaseKnob, oscGainKnob, h2Knob, h3Knob, h4Knob, pitchKnob;
    juce::ToggleButton clickToggle {"CLICK"};
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> clickAttachment;
    juce::ComboBox clickBox;
    juce::StringArray presetNames, userClickNames;
    juce::String statusText;
    juce::int64 statusExpiryMs = 0;
    int relistTicks = 0;
    Knob clickGainKnob, clickPitchKnob, clickStartKnob, clickLengthKnob, clickHpKnob, clickLpKnob;
    juce::TextButton modeButton;
    juce::TextButton drawButton {"DRAW"};
    ImportPanel importPanel;
    DrawNotice drawNotice;
    bool drawNoticeShown = false, drawNoticeOff = false;
    DrawNotice initNotice;
    bool initConfirmOff = false;
    juce::String pendingImportPath;
    bool reanalyseMode = false;
    std::unique_ptr<juce::FileChooser> importChooser;
    juce::ComboBox fxTypeBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> fxTypeAttachment;
    Knob amountKnob, mixKnob, fxGainKnob, fxHpKnob, fxLpKnob, veloKnob, outputKnob, shapeKnob;
    RangeFader rangeFader;
    RegionFader punchFader, bodyFader, tailFader;
    juce::TextEditor regionHzEditor;
    int regionHzIndex = -1;
    juce::TextButton saveClickButton {"SAVE"};
    juce::TextButton sizeButton {"100%"};
    float guiScale = 1.0f;
    float hostScale = 1.0f;
    bool keytrackPressed = false;                // the user's own press on KEYTRACK, until its release
    int heldPlayKey = -1;                        // PLAY's key while it is held with keytracking, else -1
    std::unique_ptr<UndoSnapshot> pressSnapshot; // the sound at the press on a switch or the FX box
    juce::Component* pressSnapshotFor = nullptr;
    float pressValue = 0.0f; // that control's value at the press
    int fxMenuClosedTicks = 0; // refresh ticks since the FX box's menu closed with its snapshot unused
    juce::AudioBuffer<float> waveformBuffer;
    int lastChangeCount = -1;
    int hookTicks = 0;
    juce::StringArray listenedParameterIds;
    std::vector<Knob*> knobs;
    std::vector<std::pair<Knob*, int>> curveKnobs;
    juce::Rectangle<int> headerArea, topArea, envelopeArea, oscArea, clickArea, fxArea, footerArea;
    HelpToggle helpToggle;
    std::unique_ptr<HelpTips> helpTips;
    HelpHint helpHint;
    // The open save call-outs; the destructor dismisses them.
    juce::Component::SafePointer<juce::CallOutBox> presetSaveBox, clickSaveBox;

private:
    void wireHeaderActions();
    void releasePlayKey();
    void applyRegionHz();
    void takePressSnapshot (juce::Component* c);
    void pushPressSnapshotIfChanged (juce::Component* control);
    void dropUnchosenFxSnapshot();
    void renderWaveform();
    void refreshAfterChange();
    void followClickName();
    void followPresetName();
    void relistIfChanged();
    void refreshRootLabel();
    void runDeveloperHooks();
    void readSettings (float& startScale, bool& helpOff, bool& helpHintSeen);

    void configureControls();
    void connectImportAndExport();
    void connectMenus();
    void presetChosen();
    void clickChosen();
    void chooseClickFile();
    void loadPresetNamed (const juce::String& name);
    bool tryLoadPreset (const juce::String& name); // false, with a message, when it could not be read
    void installBuiltInClick();
    void selectCurrentPreset();
    void selectCurrentClick();
    void refreshAfterPresetLoad();
    void dismissSavePanels();
    juce::CallOutBox& launchSavePanel (std::unique_ptr<widgets::SavePanel> panel, juce::Component& button);
    // DRAW mode takes no new audio: the reminder and a status instead. True when refused.
    bool refuseWhileDrawing();
    void setTooltips();
    void layoutHeader();
    void layoutTopArea();
    void layoutColumns (juce::Rectangle<int> columns);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamblorEditor)
};
