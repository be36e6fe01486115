#pragma once
// What the EMC test engine keeps of its own beside the shared state: the
// run parameters of the loaded test that only the engine uses, and the
// progress of a running pass.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

struct EmcEngineState {
    // Of the loaded test.
    float stepWidth = 0;         // MHz (the test's step in kHz / 1000)
    int16_t stepKHz = 0;         // the test's step as stored, for the step-width box
    uint8_t stepSweeps = 0;      // single sweeps per frequency
    uint8_t peakDetector = 0;
    uint8_t qpeakDetector = 0;
    uint8_t averageDetector = 0;
    // Of the run.
    int16_t horizontalPass = 0;  // -1 horizontal (L), 0 vertical (N)
    uint8_t sweepPhase = 0;      // 0 device on, 1 ambient horizontal, 2 ambient vertical
    double runFreq = 0;          // MHz, frequency of the sweep commanded last
    double runStep = 0;          // MHz, grid step of the pass
    uint8_t sweepCountdown = 0;
    int16_t stepCounter = 0;
    QDateTime estimateTime;
    double qpeakValue = 0;
    // The pass ends after the block in evaluation: the next grid frequency
    // lies above what the analyzer can tune to.
    bool lastStep = false;
    // A "#ss1" whose block has not been read yet: the run may end only after it.
    bool blockPending = false;
    // The distance of limit line 1 as the run's start loaded it: the run
    // refers every level to it and its header states it, whatever the
    // settings panels do with lmaxdist meanwhile.
    float limitDistance = 0;
    // The configuration the loaded test names when no configuration of that
    // name exists (empty when it names none, or one that exists).
    QString missingConfiguration;

    // The first write into the run's file that failed ends the run; its
    // reason waits here for the run's end, which reports it once.
    bool writeFailed = false;
    bool writeReported = false;
    QString writeReason;
    // Another file was found in the place of the run's own (put at its name,
    // or copied over it in place): nothing of the run goes into it since.
    bool fileReplaced = false;
    // What the pass stores now ("results of the horizontal / L pass"), the
    // highest frequency of it stored so far, and whether anything was stored
    // before this pass began.
    // The link to the analyzer failed during the run (the first failure's
    // text), reported once at the run's end.
    bool linkLost = false;
    bool linkReported = false;
    QString linkLossReason;
    // The analyzer took the overview settings at the end of a run whose link
    // failed: it answers, so the line corrupted the exchanges.
    bool analyzerAnswered = false;
    QString storing;
    std::optional<float> storedUpTo;
    bool storedBefore = false;
    // The end of the run did not reach the analyzer: its overview settings
    // (step mode off) or, where the run returns it to local operation, "#kl0";
    // the failure's text. Told once with the run's end.
    bool endNotReset = false;
    bool stepModeOn = false;  // a stepped pass or a step phase switched step mode on
    bool endNotLocal = false;
    QString endFailureReason;
};

EmcEngineState& EmcState();
