#pragma once

#include "synth/StageGains.h"

// Everything the synthesiser reads at one moment: parameters as plain values plus the state
// settings. A plain value, copied freely; TamblorProcessor::getParameterSnapshot fills it.
struct ParameterSnapshot
{
    float length = 600.0f;      // ms
    float pitchOffset = 0.0f;   // semitones
    bool keytrack = false;
    int keyHome = 36;           // MIDI note that plays the sound as designed
    float velocity = 0.5f;      // velocity amount 0..1
    float oscH2 = 1.0f;
    float oscH3 = 0.0f;
    float oscH4 = 0.0f;
    float oscDrive = 0.0f;      // already multiplied by the driveScale setting
    bool driveSoft = false;
    bool synthesisMode = false; // importChoice is SYNTHESIS
    bool softRetrigger = true;
    float oscGain = 0.0f;       // dB
    float oscPhase = 0.0f;
    bool oscOn = true;
    bool clickOn = true;
    float clickGain = 0.0f;     // dB
    float clickPitch = 0.0f;    // semitones
    float clickStart = 0.0f;
    float clickLength = 1.0f;
    bool clickSoft = false;
    float clickHP = 20.0f;      // Hz; crossed click filters are opened unless kickFilter
    float clickLP = 20000.0f;   // Hz
    bool kickFilter = false;
    StageGains stageGains;      // dB
    bool fxSerial = false;
    int fxType = 0;             // 0..5
    bool fxNoise = true;
    float distAmt = 0.3f;
    float distGain = 0.0f;      // dB
    float distHP = 20.0f;       // Hz
    float distLP = 20000.0f;    // Hz
    float eqShape = 0.0f;       // -1..1 (the parameter divided by 10)
    float masterHP = 20.0f;     // Hz
    float masterLP = 20000.0f;  // Hz
    int masterHPSlope = 0;      // choice index 0..4
    int masterLPSlope = 0;      // choice index 0..4
    bool shapeTilt = false;
    float outGain = -2.0f;      // dB
    float bendUp = 2.0f;        // semitones
    float bendDown = 2.0f;      // semitones
    bool legato = false;
    bool porta = false;
    float glide = 50.0f;        // ms
};
