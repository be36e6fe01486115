#pragma once
// What the controls of the measurement window do, without the window: each
// function stores the new value in the shared state, calls the analyzer link
// procedures and the panel refreshes, and returns what a box shows
// afterwards. The window's handlers only read their controls and call these.
#include <QString>
#include <optional>

// ---- analyzer settings -----------------------------------------------------------
void ChooseSpan(int index);        // ospan
void ChooseBandwidth(int index);   // obw
void ChooseAttenuator(int index);  // oatt
void VideoFilterChanged(bool checked);  // CVideo
void DbPerDivChanged(bool checked);     // db "5dB/DIV."
void TrackingSwitched(bool checked);    // ctrack
// Enter in the boxes: the text the box shows afterwards. A text that is no
// number keeps the stored value and sends nothing.
QString CommitCenterFreq(const QString& text);     // measText1
QString CommitRefLevel(const QString& text);       // measText2
QString CommitTrackingLevel(const QString& text);  // tgText1
void CenterToCursorA();  // "CA = CF"
void DoubleCenter();     // "2 * CF"

// ---- detector, memory, limit lines, unit, configuration ----------------------------
void ChooseDisplayMode(int index);  // odet
void ChooseMemoryView(int index);   // omemb
enum class TraceView { Sample, Average, Maxhold };
void TraceViewChanged(TraceView which, bool checked);  // detecCheck1..3
// "View Max. Hold limit" (line 1) and "View Average limit" (line 2); returns
// the box's state afterwards (unticked when the limit table is empty).
bool LimitViewChanged(int line, bool checked, const QString& comboText);
// "Calculation On"; returns the box's state afterwards.
bool CalculationChanged(bool checked);
void SaveMemoryB();       // "Save A -> B"
void SaveSettings();      // "Save"
void RecallSettings();    // "Recall"
void ResetCalculation();  // "Reset Calculation"
void ChooseSettingMemory(int position);  // cset
// The limit, unit and configuration combo boxes: a choice with the mouse and
// Enter look the text up (lookup true), any other typed key only refreshes.
// False when the list is empty: then nothing happened and a typed key is not
// discarded.
bool ApplyLimitName(int line, const QString& text, bool lookup);
bool ApplyUnitName(const QString& text, bool lookup);
bool ApplyConfigName(const QString& text, bool lookup);
// "Correction On"; returns the box's state afterwards.
bool CorrectionChanged(bool checked, const QString& configText);

// ---- view options ---------------------------------------------------------------
// "Zoom On": true when the zoom controls are to be enabled.
bool ZoomSwitched(bool checked);
QString CommitZoomStart(const QString& text);  // Text2: its text afterwards
struct ZoomTexts {
    QString start, span;
};
ZoomTexts CommitZoomSpan(const QString& text);  // Text4
QString MoveZoom(int index);                    // Command7: 0 "+", 1 "-"
void ChoosePaintMode(int index);
// emcText1 on the release of Enter; false when the text is no number (or
// beyond the 16-bit range) and the distance was kept.
bool CommitAmbientDistance(const QString& text);
// The frequency under chart x for the band look-up of a right click.
double FrequencyAtChartX(double x);
// The name of the known band at frequency f, if any.
std::optional<QString> KnownBandName(double f);

// ---- toolbar ------------------------------------------------------------------
// A click on the toolbar's free area; the fifth runs the service dialog.
void ServiceClick();
// The service dialog's answer for a whole number in lo..hi, or nothing.
std::optional<int> ServiceAnswer(const std::optional<QString>& answer, int lo, int hi);
