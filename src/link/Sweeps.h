#pragma once
// Sweep blocks: their transfer from the analyzer, the readers of the traces
// and the conversion of raw samples into levels (16-bit, 0.4 dB units).
#include "Correction.h"
#include "core/State.h"

#include <cstdint>

// ---- block transfer -----------------------------------------------------------
// "#bm1" for the trace selected before: reference level and attenuator read
// back, startfreq/stopfreq set, the block received and, with a good checksum,
// converted. A bad checksum repeats the whole exchange, three requests at most.
void RequestSweepData();
// The block the analyzer sends by itself in step mode, then "RD"; centerfreq
// from the trailer. The caller sets serialErrorText for a missing block.
void ReceiveSweepData();

// ---- readers ------------------------------------------------------------------
// Every shown trace in the order sample, average, max hold, memory B,
// memory A - B, then (normal mode) the settings read back. A trace or the
// read-back that fails while the analyzer answers is read again
// (ReadAgainOnGlitch); only a lasting fault is reported, once, and ends the read.
void ReadSweeps();
// One block for the trace already selected with traceSelector and "#vm".
void ReadSweep();
// The block of a step sweep started with "#ss1"; not converted.
void ReadStepSweep();
// What an automatic print ("PR", print after trigger) tells in place of a
// report of traces whose read failed (traces.readFailed).
QString UnreadReportText();

// ---- conversion ---------------------------------------------------------------
struct SweepConversion {
    float reflevel = 0;
    float attenuator = 0;
    int dbPerDiv = 10;
    float startfreq = 0;
    float stopfreq = 0;
    int pointCount = SweepPoints;
    float distanceTerm = 0;  // D, subtracted from every correction
    // Points at the frequencies an EMC run stores them at (SweepPointFrequency
    // rounded to 0.001 MHz), so a stored level carries the correction of its
    // own frequency; else where a normal sweep places them.
    bool runGrid = false;
};

// Level of one raw sample before correction: truncated toward zero.
int16_t RawToLevel(int raw, float reflevel, float attenuator, int dbPerDiv);
// A level plus a correction in dB, rounded half to even.
int16_t AddCorrection(int16_t level, float correctionDb);

// Pure: converts raw[1..pointCount] in place, copies into target (when given)
// and widens bottom/top to the levels met. The cache is emptied first.
// Returns the correction (D included) of the last point.
float ConvertSamples(const SweepConversion& in, const CorrectionSlots& devices,
                     CorrectionCache& cache, int16_t* raw, int16_t* target, int& bottom,
                     int& top);
// The level window after a trace whose extremes widened bottom/top.
void WidenLevelWindow(int bottom, int top, int16_t& grafikmin, int16_t& grafikmax);

// rawTrace into the array named by traceSelector, with time stamp and level window.
void ConvertSweepData();
