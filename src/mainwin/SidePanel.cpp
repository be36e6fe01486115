/*
 * Builds the panel beside the chart: the known-signal and log boxes, the EMC start/stop and cursor
 * buttons, three cursor readout blocks, the unit and UNCAL captions, and a colour legend whose
 * patches take the screen colours of a ColorTable. The constructor makes every control once, and
 * arrange() only re-lays those same widgets into one or two columns, so the member pointers stay
 * valid when the layout changes. setupForMode switches captions, visibility and patch colours
 * between the normal and EMC modes. The other setters write texts and enabled states pushed from
 * outside, and user clicks leave as signals.
 */
#include "SidePanel.h"

#include "GrafikLayout.h"
#include "PanelWidgets.h"
#include "core/State.h"
#include "platform/HeldInput.h"
#include "platform/Twips.h"
#include "platform/UserToggle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QCheckBox>
#include <QVBoxLayout>

namespace {
// Makes one cursor readout, right-aligned in a framed box, that is found by its object name.
QLabel* ReadoutLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}

// The table's 32-bit screen colour keeps red in the low byte, green in the next and blue in the
// third; the top byte is dropped. For example, 0x00FF8000 gives red 0, green 128, blue 255.
QColor ScreenColor(const ColorTable& colors, ColorTable::Index i)
{
    const uint32_t c = colors.screen(i);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Colours the patch through its style sheet, using the colour's "#rrggbb" name.
void Patch(QLabel* l, const ColorTable& colors, ColorTable::Index i)
{
    l->setStyleSheet(QStringLiteral("background-color: %1").arg(ScreenColor(colors, i).name()));
}
}  // namespace

SidePanel::SidePanel(QWidget* page) : QWidget(page)
{
    setObjectName(QStringLiteral("Picture4"));
    resize(TwipsToPixels(SidePanelWidth), height());
    knownBandsBox_ = ::Box(QStringLiteral("Known b."), QStringLiteral("View the known signal"), this);
    emcStartButton_ = new QPushButton(QStringLiteral("Start"), this);
    emcStopButton_ = new QPushButton(QStringLiteral("Stop"), this);
    cursorToPeakButton_ = new QPushButton(QStringLiteral("CA -> PK"), this);
    centerToCursorButton_ = new QPushButton(QStringLiteral("CA = CF"), this);
    doubleCenterButton_ = new QPushButton(QStringLiteral("2 * CF"), this);
    logBox_ = ::Box(QStringLiteral("Log"), QStringLiteral("Scale the frequency axis logarithmic"), this);
    // The style's smallest button is wider than these captions need; the
    // panel is as wide as its texts.
    for (QPushButton* b : {emcStartButton_, emcStopButton_, cursorToPeakButton_, centerToCursorButton_, doubleCenterButton_})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 2 * b->fontMetrics().averageCharWidth());

    // The legend captions are indexed 0..8, and arrange, setupForMode, setKeyCursor and
    // setLegendCaption all use these indices. 3 (QPeak) shares the first legend row with Sample, 4
    // and 5 head the cursor A and B blocks, 6 heads the difference block, and 7 and 8 are the
    // ambient rows.
    const char* captions[9] = {"Average", "Max. Hld", "Mem B", "QPeak", "Cursor A",
                               "Cursor B", "Cur. A-B (dB)", "Ambi. V", "Ambi. H"};
    for (int i = 0; i < 9; ++i) {
        legendLabels_[i] = new QLabel(QLatin1String(captions[i]), this);
        legendLabels_[i]->setObjectName(QStringLiteral("Label2_%1").arg(i));
    }
    // Patch 0 is the Sample/QPeak colour, patches 1 to 3 are average, max hold and memory, and
    // patches 4 and 5 are the vertical and horizontal ambient colours, as colorLegend paints them.
    for (int i = 0; i < 6; ++i) {
        legendPatches_[i] = new QLabel(this);
        legendPatches_[i]->setFixedSize(TwipsToPixels(200), TwipsToPixels(120));
    }
    cursorAFreq_ = ReadoutLabel(this, "freqa");
    cursorALevel_ = ReadoutLabel(this, "leva");
    cursorBFreq_ = ReadoutLabel(this, "freqb");
    cursorBLevel_ = ReadoutLabel(this, "levb");
    cursorDiffFreq_ = ReadoutLabel(this, "freqab");
    cursorDiffLevel_ = ReadoutLabel(this, "levab");
    unitLabel_ = new QLabel(this);
    unitLabel_->setObjectName(QStringLiteral("Label6"));
    uncalLabel_ = new QLabel(QStringLiteral("UNCAL"), this);
    uncalLabel_->setObjectName(QStringLiteral("Label11"));
    uncalLabel_->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    sampleLabel_ = new QLabel(QStringLiteral("Sample"), this);
    sampleLabel_->setObjectName(QStringLiteral("Label1"));
    emcFreqLabel_ = new QLabel(this);
    emcTextLabel_ = new QLabel(this);
    // The panel starts in one column; a later arrange(true) only moves these same widgets.
    arrange(false);

    // The names tests find the controls by.
    logBox_->setObjectName(QStringLiteral("Check1"));
    knownBandsBox_->setObjectName(QStringLiteral("Check5"));
    cursorToPeakButton_->setObjectName(QStringLiteral("Command1"));
    centerToCursorButton_->setObjectName(QStringLiteral("Command2"));
    doubleCenterButton_->setObjectName(QStringLiteral("Command3"));
    emcStartButton_->setObjectName(QStringLiteral("emcCommand1"));
    emcStopButton_->setObjectName(QStringLiteral("emcCommand2"));
    // Stop ends a run at once, whatever the line is doing.
    ActsAtOnce(emcStopButton_);
    emcFreqLabel_->setObjectName(QStringLiteral("emcLabel1"));
    emcTextLabel_->setObjectName(QStringLiteral("emcLabel3"));
    for (int i = 0; i < 6; ++i)
        legendPatches_[i]->setObjectName(QStringLiteral("Label3%1").arg(i));

    // The two boxes report through OnUserToggle, so that only the user's changes reach logClicked
    // and knownBandsClicked, as the header states. The buttons' clicked signals are relayed as
    // they are.
    OnUserToggle(logBox_, this, [this](bool on) { emit logClicked(on); });
    OnUserToggle(knownBandsBox_, this, [this](bool on) { emit knownBandsClicked(on); });
    connect(cursorToPeakButton_, &QPushButton::clicked, this, &SidePanel::cursorToPeakClicked);
    connect(emcStartButton_, &QPushButton::clicked, this, &SidePanel::emcStartClicked);
    connect(emcStopButton_, &QPushButton::clicked, this, &SidePanel::emcStopClicked);
    connect(centerToCursorButton_, &QPushButton::clicked, this, &SidePanel::centerToCursorClicked);
    connect(doubleCenterButton_, &QPushButton::clicked, this, &SidePanel::doubleCenterClicked);
}

// One column, as the panel stands where the chart is high enough; on a
// small screen two columns (the buttons and "Log", each cursor's frequency
// and level, the legend side by side), so that the chart's page fits the
// screen with the whole panel. Only the places change: the controls and
// their order, as the eye reads them and as Tab reaches them, stay.
void SidePanel::arrange(bool compact)
{
    // With no layout yet, the first call always builds one. After that, asking for the arrangement
    // already shown does nothing.
    if (layout() && compact == compact_)
        return;
    // Qt will not install a second layout on a widget, so the old one goes first. Deleting a
    // layout leaves its widgets alive as children of the panel, ready to be added again.
    delete layout();
    compact_ = compact;
    auto* side = new QVBoxLayout(this);
    side->setContentsMargins(2, 0, 2, 0);
    side->setSpacing(1);
    auto pair = [side](QWidget* a, QWidget* b) {
        auto* h = new QHBoxLayout;
        h->setSpacing(1);
        h->addWidget(a);
        if (b)
            h->addWidget(b);
        side->addLayout(h);
    };
    // Legend rows: the caption and its colour patch; Label1 and Label2(3)
    // share the first row.
    struct LegendRow {
        QWidget* a;
        QWidget* b;
        QLabel* patch;
    };
    // Rows 4 and 5 pair Ambi. H with patch 5 and Ambi. V with patch 4, matching colorLegend, which
    // paints patch 5 with AmbientH and patch 4 with AmbientV.
    const LegendRow legend[6] = {{sampleLabel_, legendLabels_[3], legendPatches_[0]},
                                 {legendLabels_[0], nullptr, legendPatches_[1]},
                                 {legendLabels_[1], nullptr, legendPatches_[2]},
                                 {legendLabels_[2], nullptr, legendPatches_[3]},
                                 {legendLabels_[8], nullptr, legendPatches_[5]},
                                 {legendLabels_[7], nullptr, legendPatches_[4]}};
    // The stretch pushes each patch to the right end of its row, or of its half of the row when
    // compact.
    auto addLegend = [](QHBoxLayout* h, const LegendRow& r) {
        h->addWidget(r.a);
        if (r.b)
            h->addWidget(r.b);
        h->addStretch(1);
        h->addWidget(r.patch);
    };
    const QList<QLabel*> cursorRows[3] = {{legendLabels_[4], cursorAFreq_, cursorALevel_},
                                          {legendLabels_[5], cursorBFreq_, cursorBLevel_},
                                          {legendLabels_[6], cursorDiffFreq_, cursorDiffLevel_}};
    if (!compact) {
        side->addWidget(knownBandsBox_);
        // "Start" and "Stop" share a row, so that on a small screen the panel
        // still fits beside the chart.
        pair(emcStartButton_, emcStopButton_);
        for (QWidget* w : std::initializer_list<QWidget*>{cursorToPeakButton_, centerToCursorButton_, doubleCenterButton_, logBox_})
            side->addWidget(w);
        for (const QList<QLabel*>& rows : cursorRows)
            for (QLabel* l : rows)
                side->addWidget(l);
        side->addWidget(unitLabel_);
        side->addWidget(uncalLabel_);
        for (const LegendRow& r : legend) {
            auto* h = new QHBoxLayout;
            addLegend(h, r);
            side->addLayout(h);
        }
    } else {
        // "Log" comes last of them, as Tab reaches it.
        side->addWidget(knownBandsBox_);
        pair(emcStartButton_, emcStopButton_);
        pair(cursorToPeakButton_, centerToCursorButton_);
        pair(doubleCenterButton_, logBox_);
        // In the compact arrangement the heading stands on its own line, with the frequency and
        // level side by side below it.
        for (const QList<QLabel*>& rows : cursorRows) {
            side->addWidget(rows[0]);
            pair(rows[1], rows[2]);
        }
        pair(unitLabel_, uncalLabel_);
        // Two legend rows share each line: 0 with 1, 2 with 3 and 4 with 5, separated by one
        // average character width. The loop relies on the row count of six being even.
        for (int i = 0; i < 6; i += 2) {
            auto* h = new QHBoxLayout;
            addLegend(h, legend[i]);
            h->addSpacing(fontMetrics().averageCharWidth());
            addLegend(h, legend[i + 1]);
            side->addLayout(h);
        }
    }
    // Both arrangements end with the two EMC labels and a stretch that keeps everything packed at
    // the top.
    side->addWidget(emcFreqLabel_);
    side->addWidget(emcTextLabel_);
    side->addStretch(1);
}

// Gives the minimum size the panel would have in the other arrangement. It builds that
// arrangement, reads minimumSizeHint, then builds the current one back. compact_ is unchanged
// afterwards, but the widgets have been re-laid twice.
QSize SidePanel::arrangedMinimum(bool compact)
{
    if (compact == compact_)
        return minimumSizeHint();
    arrange(compact);
    const QSize s = minimumSizeHint();
    arrange(!compact);
    return s;
}

// In EMC mode the Sample caption gives way to QPeak and the ambient rows appear; outside it the
// three cursor buttons show instead. Stop is disabled in both modes until setEmcButtonsEnabled
// turns it on. UNCAL is hidden on entering EMC mode but is not shown again on leaving it;
// setUncalVisible decides that.
void SidePanel::setupForMode(bool emc, const ColorTable& colors)
{
    sampleLabel_->setVisible(!emc);
    legendLabels_[3]->setVisible(emc);
    legendLabels_[8]->setVisible(emc);
    legendLabels_[7]->setVisible(emc);
    legendPatches_[5]->setVisible(emc);
    legendPatches_[4]->setVisible(emc);
    for (QPushButton* b : {cursorToPeakButton_, centerToCursorButton_, doubleCenterButton_})
        b->setVisible(!emc);
    // Legend rows 2 and 3 change meaning with the mode: Peak and Sweep in EMC mode, Max. Hld and
    // Mem B otherwise.
    legendLabels_[1]->setText(emc ? QStringLiteral("Peak") : QStringLiteral("Max. Hld"));
    legendLabels_[2]->setText(emc ? QStringLiteral("Sweep") : QStringLiteral("Mem B"));
    colorLegend(emc, colors);
    emcStartButton_->setEnabled(emc);
    emcStopButton_->setEnabled(false);
    emcFreqLabel_->setEnabled(emc);
    emcTextLabel_->setEnabled(emc);
    if (emc)
        uncalLabel_->setVisible(false);
}

void SidePanel::colorLegend(bool emc, const ColorTable& colors)
{
    Patch(legendPatches_[0], colors, emc ? ColorTable::Qpeak : ColorTable::Sample);
    Patch(legendPatches_[1], colors, ColorTable::Average);
    Patch(legendPatches_[2], colors, ColorTable::Maxhold);
    Patch(legendPatches_[3], colors, ColorTable::Memory);
    // Outside EMC mode the ambient patches keep their old colour, since setupForMode hides them
    // then.
    if (emc) {
        Patch(legendPatches_[5], colors, ColorTable::AmbientH);
        Patch(legendPatches_[4], colors, ColorTable::AmbientV);
    }
}

void SidePanel::setUnitCaption(const QString& text) { unitLabel_->setText(text); }
QString SidePanel::unitCaption() const { return unitLabel_->text(); }
void SidePanel::setLogEnabled(bool enabled) { logBox_->setEnabled(enabled); }
void SidePanel::setLogChecked(bool checked) { SetQuietly(logBox_, checked); }
void SidePanel::setKnownBandsChecked(bool checked) { SetQuietly(knownBandsBox_, checked); }
void SidePanel::setKnownBandsEnabled(bool enabled) { knownBandsBox_->setEnabled(enabled); }

void SidePanel::setReadouts(const CursorTexts& t)
{
    cursorAFreq_->setText(t.freqa);
    cursorBFreq_->setText(t.freqb);
    cursorDiffFreq_->setText(t.freqab);
    cursorALevel_->setText(t.leva);
    cursorBLevel_->setText(t.levb);
    cursorDiffLevel_->setText(t.levab);
}

// Cursor A's heading is legendLabels_[4] and B's is [5]. The heading matching which is bolded and
// the other unbolded, so 0, or any other value, unbolds both. For which = 2, A is regular and B is
// bold.
void SidePanel::setKeyCursor(int which)
{
    for (int i : {1, 2}) {
        QLabel* heading = legendLabels_[3 + i];
        QFont f = heading->font();
        f.setBold(i == which);
        heading->setFont(f);
    }
}

CursorTexts SidePanel::readouts() const
{
    // This list is built by position, so it must follow the member order of CursorTexts, whereas
    // setReadouts writes each field by name.
    return {cursorAFreq_->text(), cursorBFreq_->text(), cursorDiffFreq_->text(), cursorALevel_->text(), cursorBLevel_->text(), cursorDiffLevel_->text()};
}

// Only cursor-to-peak and 2 * CF are switched; "CA = CF" keeps its state.
void SidePanel::setLiveButtonsEnabled(bool enabled)
{
    cursorToPeakButton_->setEnabled(enabled);
    doubleCenterButton_->setEnabled(enabled);
}

void SidePanel::setCursorToPeakEnabled(bool enabled) { cursorToPeakButton_->setEnabled(enabled); }

void SidePanel::setLegendCaption(int index, const QString& text)
{
    // An index outside 0..8 is ignored. repaint draws at once instead of waiting for the event
    // loop, so the caption shows even while the thread is busy.
    if (index >= 0 && index < 9) {
        legendLabels_[index]->setText(text);
        legendLabels_[index]->repaint();
    }
}

void SidePanel::setUncalVisible(bool visible) { uncalLabel_->setVisible(visible); }

void SidePanel::setEmcButtonsEnabled(bool start, bool stop)
{
    emcStartButton_->setEnabled(start);
    emcStopButton_->setEnabled(stop);
}

void SidePanel::setEmcStartEnabled(bool enabled) { emcStartButton_->setEnabled(enabled); }

void SidePanel::setEmcLabel(int which, const QString& text)
{
    // A value of 1 picks the frequency label, and any other value picks the text label; the label
    // is repainted at once, as in setLegendCaption.
    QLabel* l = which == 1 ? emcFreqLabel_ : emcTextLabel_;
    l->setText(text);
    l->repaint();
}
