#pragma once
// The program-wide shared state: plain records, one instance each, read and
// written directly by every subsystem. Widths and signedness matter: several
// fields reach files or are compared with stored values.
#include "FixedText.h"
#include "platform/FileIdentity.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// Levels inside the program are 16-bit values of 0.4 dB (dBm x 2.5).
constexpr int16_t NotMeasuredLevel = -1000;
constexpr int TraceArraySize = 2049;  // indices 0..2048; a sweep fills 1..2001
constexpr int SweepPoints = 2001;
// A part of a read that the line keeps spoiling counts as a lasting fault
// after this long without coming whole. A spoiled attempt costs a block and
// a time-out: about 8.6 s at 4800 baud with the default 4 s, 5.3 s at 19200.
// A line that loses 1 byte in 3,000 spoils every other block; 2 minutes are
// 14 attempts at 4800 baud, and 14 spoiled blocks in a row come once in
// 16,000 reads (a day of "Auto"), at 19200 baud (22 attempts) once in four
// million. A line that delivers nothing whole for 2 minutes is told.
constexpr int32_t LastingFaultDefaultMs = 120000;
// After "#br" the analyzer needs a moment at its new rate before it listens
// again: the connection waits this long (the window's events run).
constexpr int32_t NewRateSettleDefaultMs = 1000;

using TraceArray = std::array<int16_t, TraceArraySize>;

struct LinkState {
    float maxFrequency = 0;
    QString analyzerModel;
    QString firmwareVersion;
    int16_t linkOnline = 0;  // 1 while in remote mode, never -1
    float waitStart = 0;
    uint8_t uncal = 0;
    int16_t comPort = 0;
    int32_t baudRate = 0;
    QString serialCommand;
    QString serialReply;
    uint8_t commandSendCount = 0;
    QString serialErrorText;
    uint8_t serialErrorFlag = 0;
    uint8_t analyzerIdentified = 0;
    int16_t trackingGeneratorPresent = 0;  // 16-bit flag
    uint8_t quietErrors = 0;
    // The first failure whose box quietErrors held back; whoever set
    // quietErrors clears it first and reports it in its own words.
    QString quietErrorText;
};

struct ServiceSettings {
    int16_t noiseValue = 0;
    uint8_t serialTimeout = 0;
    uint8_t serviceClicks = 0;
    uint8_t transmissionMonitor = 0;
    // How long a part of a read (a trace's block, the settings read back, a
    // step of a run) may go on failing while the analyzer answers before the
    // fault counts as lasting and is told; not in the service dialog.
    int32_t lastingFaultMs = LastingFaultDefaultMs;
    // How long a connection lets the analyzer settle at its new rate; not in
    // the service dialog either.
    int32_t newRateSettleMs = NewRateSettleDefaultMs;
};

struct AnalyzerSettings {
    float reflevel = 0;
    float centerfreq = 0;
    float attenuator = 0;
    uint8_t dbPerDiv = 0;
    float unitoffset = 0;
    FixedText<20> unitName;
    int16_t span = 0;
    int16_t bandwith = 0;
    uint8_t videofilter = 0;
    uint8_t readmode = 0;
    uint8_t settingMemory = 0;
    float tglevel = 0;
    uint8_t tgon = 0;
    uint8_t calc = 0;
};

struct SettingMemoryList {
    std::array<FixedText<8>, 13> settingMemoryNames;
    uint8_t settingMemoryCount = 0;
};

struct TriggerState {
    uint8_t triggerActive = 0;
    float triggerLevel = 0;
};

struct ModeState {
    uint8_t mode = 0;  // 0 normal, 1 EMC step, 2 EMC sweep + step
};

struct QpTimeConstants {
    int16_t tauf30 = 0;
    int16_t tauf1000 = 0;
    int16_t tent30 = 0;
    int16_t tent1000 = 0;
};

struct AcquisitionState {
    uint8_t autoRead = 0;
    uint8_t traceSelector = 0;
};

struct TraceData {
    int32_t pointCount = 0;
    QDateTime dat;
    TraceArray rawTrace{};
    TraceArray sampleTrace{};
    TraceArray averageTrace{};
    TraceArray maxholdTrace{};
    TraceArray memoryTrace{};
    QDateTime sampleTime;
    QDateTime averageTime;
    QDateTime maxholdTime;
    QDateTime memoryTime;
    // The last sweep read failed before every shown trace was converted:
    // the arrays hold no measurement to store until a read succeeds or the
    // traces are erased.
    bool readFailed = false;
};

struct DisplayScale {
    float startfreq = 0;
    float stopfreq = 0;
    float zoomStart = 0;
    float zoomSpan = 0;
    int16_t zoomOn = 0;  // 16-bit flag
    uint8_t logAxis = 0;
    int16_t grafikmin = 0;
    int16_t grafikmax = 0;
};

struct ViewFlags {
    uint8_t viewb = 0;
    uint8_t viewsample = 0;
    uint8_t viewaverage = 0;
    uint8_t viewmaxhold = 0;
    uint8_t viewab = 0;
    uint8_t viewqpeak = 0;
    uint8_t viewlimitave = 0;
    uint8_t viewlimitmax = 0;
};

struct DisplayOptions {
    uint8_t paintMode = 0;
    int16_t knownBandsVisible = 0;  // 16-bit flag
};

struct DisplayState {
    uint8_t displayBusy = 0;
    uint8_t displayFromFile = 0;
    uint8_t reportBusy = 0;
    uint8_t previewOpen = 0;
    uint8_t limitLabelPrinted = 0;
};

struct CursorState {
    int32_t cursorAX = 0;
    int32_t cursorAPrevX = 0;
    int32_t cursorAY = 0;
    int32_t cursorAPrevY = 0;
    int32_t cursorBX = 0;
    int32_t cursorBPrevX = 0;
    int32_t cursorBY = 0;
    int32_t cursorBPrevY = 0;
    uint8_t cursorDrag = 0;
    uint8_t keyCursor = 1;  // the cursor the chart's keys move: 1 A, 2 B (the one last dragged)
    uint8_t chartRedrawn = 0;
    float cursorAFreq = 0;
    float cursorALevel = 0;
};

struct PeakMarker {
    float peakFreq = 0;
    int16_t peakLevel = 0;
};

// 0x00BBGGRR values: 13 screen colours, then the 13 printer colours in the same order.
struct ColorTable {
    enum Index {
        AmbientH, AmbientV, Grid, DecadeMarker, Limitline, LosGain, Sample,
        Maxhold, Average, Memory, Qpeak, CursorA, CursorB, Count
    };
    std::array<uint32_t, 26> colors{};
    uint32_t& screen(Index i) { return colors[size_t(i)]; }
    uint32_t& printer(Index i) { return colors[size_t(i) + Count]; }
    uint32_t screen(Index i) const { return colors[size_t(i)]; }
    uint32_t printer(Index i) const { return colors[size_t(i) + Count]; }
};

struct LimitSelection {
    int32_t maxholdLimitNr = 0;
    int32_t averageLimitNr = 0;
    FixedText<80> maxholdname;
    FixedText<80> averagename;
    int16_t lmaxlog = 0;  // 16-bit flag
    int16_t lavelog = 0;  // 16-bit flag
    float lmaxdist = 0;
    float lavedist = 0;
};

struct WorkplaceCorrection {
    FixedText<80> configname;
    uint8_t correctionon = 0;
    float totalCorrection = 0;
    int32_t devicea = 0;
    int32_t deviceb = 0;
    int32_t devicec = 0;
    int32_t deviced = 0;
    int32_t devicee = 0;
    float configdist = 0;
    int32_t device(int slot) const
    {
        const int32_t d[5] = {devicea, deviceb, devicec, deviced, devicee};
        return slot >= 0 && slot < 5 ? d[slot] : 0;
    }
};

// The bracketing pair of curve points last used per slot a..e.
struct CorrectionBracket {
    float freqLow = 0;
    float freqHigh = 0;
    float levelLow = 0;
    float levelHigh = 0;
};
struct CorrectionCache {
    std::array<CorrectionBracket, 5> slot{};
};

struct CurvePoint {
    float frequency = 0;
    float level = 0;
};

// Database handles are connection names of QSqlDatabase; empty = absent.
struct DbHandles {
    QString mainDb;
    QString viewDb;
    QString measDb;
    std::array<std::vector<CurvePoint>, 5> slotCurve;  // loaded losdef points per slot a..e
    float databaseVersion = 0;
};

struct FilePaths {
    // Paths are held whole; the settings file cuts them to its 200-byte field.
    QString mainDbPath;
    QString measFilePath;
    // The file at measFilePath as it was loaded or as a run created it;
    // what the notes of the result shown are written into.
    FileIdentity measFileIdentity;
};

struct UiState {
    int16_t layoutBusy = 0;
    int16_t levelmeterOpen = 0;
    QString savedCaption;
    int16_t modeSwitchPending = 0;
    int16_t emcRunning = 0;
    uint8_t busy = 0;
    uint8_t redrawRequest = 0;
    uint8_t decimalSeparator = 0;
    // Set while any serial exchange (transaction, sweep read, trigger wait) is
    // in progress, so that a timer tick or handler never mixes bytes on the line.
    int linkBusy = 0;
    // The user ended what the line does ("RM" unticked, the main window
    // closed): attempts end between two of them, a read between two traces,
    // the trigger wait at its next poll; until the doing whose exchanges
    // had the line has returned with the line free.
    uint8_t lineWorkEnded = 0;
    // The main window is closing other than through "E&xit": the analyzer
    // is left as it is, so nothing more is sent to it (no disarming, no
    // overview, no local operation).
    uint8_t windowClosing = 0;
};

struct WindowLayout {
    int16_t grafikWindowState = 0;
    int16_t grafikLeft = 0;
    int16_t grafikTop = 0;
    int16_t grafikWidth = 0;
    int16_t grafikHeight = 0;
    int16_t levelmeterLeft = 0;
    int16_t levelmeterTop = 0;
    int16_t levelmeterWindowState = 0;
};

struct UserContact {
    FixedText<80> company;
    FixedText<80> firstName;
    FixedText<80> lastName;
    FixedText<80> street;
    FixedText<80> streetNr;
    FixedText<80> postalCode;
    FixedText<80> city;
    FixedText<80> country;
    FixedText<80> vatId;
    FixedText<80> phone;
    FixedText<80> fax;
    FixedText<80> email;
};

struct PrintOptions {
    uint8_t printVertical = 0;
    FixedText<80> headline;
    uint8_t printNotes = 0;
    uint8_t printDate = 0;
    uint8_t printColor = 0;
    uint8_t printCursor = 0;
    FixedText<800> note;
    uint8_t printAfterTrigger = 0;
    // The result `note` belongs to: the file it was loaded from, or the
    // result shown when the user confirmed it; null for notes of the user's
    // own, which a new run takes unasked. A run asks about the others.
    FileIdentity noteFile;
};

struct AutostoreState {
    uint8_t autostoreOn = 0;
    int32_t autostoreCounter = 0;
    int32_t autostoreInterval = 0;
    QString autostoreBaseName;
    uint8_t autostorePrint = 0;
    QDateTime autostoreNext;
    // The failure last reported, so a store that fails the same way at every
    // interval says so once, and the "AutoStore" window's line for it; both
    // cleared by a store that works.
    QString reportedFailure;
    QString failureLine;
};

struct DefinitionEditState {
    int16_t limitUnitOffset = 0;
    int16_t lossGainSign = 0;
    // The curve ranges of the two editors, set when their grids are filled and
    // read by their previews: MHz, and stored dB (no unit offset, no sign).
    float limitFreqMin = 0, limitFreqMax = 0, limitLevelMin = 0, limitLevelMax = 0;
    float lossFreqMin = 0, lossFreqMax = 0, lossLevelMin = 0, lossLevelMax = 0;
    QString lastLimitName;
    QString lastLossName;
    QString lastConfigName;
    QString lastTestName;
};

struct EmcTestParams {
    uint8_t ambient = 0;
    FixedText<80> testName;
    uint8_t testRangeRequest = 0;
    int16_t horizontal = 0;  // 16-bit flag
    int16_t vertical = 0;    // 16-bit flag
    float leveldist = 0;
    uint8_t testMode = 0;
    int16_t meastime = 0;
    uint8_t limitbezug = 0;
    // The test shown on the EMC test tab: its stored reference level (dBm),
    // the offset of its unit and its attenuation; the reference-level box
    // shows their sum.
    float testRef = 0;
    float testUnitOffset = 0;
    float testAtten = 0;
};

struct EmcRunState {
    uint8_t stopRequest = 0;
    uint8_t rowsWritten = 0;
};

struct AmbientOptions {
    uint8_t viewambih = 0;
    uint8_t viewambiv = 0;
    uint8_t calcambi = 0;
    int16_t ambidist = 0;
    uint8_t viewambi = 0;
};

struct SharedState {
    LinkState link;
    ServiceSettings service;
    AnalyzerSettings analyzer;
    SettingMemoryList memories;
    TriggerState trigger;
    ModeState modeState;
    QpTimeConstants qp;
    AcquisitionState acq;
    TraceData traces;
    DisplayScale scale;
    ViewFlags view;
    DisplayOptions displayOptions;
    DisplayState display;
    CursorState cursor;
    PeakMarker peak;
    ColorTable colors;
    LimitSelection limits;
    WorkplaceCorrection workplace;
    CorrectionCache correctionCache;
    DbHandles db;
    FilePaths paths;
    UiState ui;
    WindowLayout layout;
    UserContact contact;
    PrintOptions print;
    AutostoreState autostore;
    DefinitionEditState defEdit;
    EmcTestParams emcTest;
    EmcRunState emcRun;
    AmbientOptions ambient;
    uint8_t settingsReserved = 0;  // the reserved byte of the settings file, written back as read
};

// The one instance.
extern SharedState G;

// Zeroes every record (database connections are left to their owners).
void ZeroSharedState();
// The defaults step of start-up: every field that has a default receives it.
void ApplyDefaults();
// The window-layout, port, baud and database-path values used when the
// settings file cannot be used.
void ApplyFixedSettingsDefaults();

// Caption texts of the main window.
namespace Caption {
inline const QString Program = QStringLiteral("RK720N - V3.00");
inline const QString Offline = QStringLiteral("       Offline");
}  // namespace Caption
