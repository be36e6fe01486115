#include "SidePanel.h"

#include "GrafikLayout.h"
#include "PanelWidgets.h"
#include "core/State.h"
#include "platform/Twips.h"
#include "platform/UserToggle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QCheckBox>
#include <QVBoxLayout>

namespace {
QLabel* ReadoutLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}

QColor ScreenColor(ColorTable::Index i)
{
    const uint32_t c = G.colors.screen(i);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

void Patch(QLabel* l, ColorTable::Index i)
{
    l->setStyleSheet(QStringLiteral("background-color: %1").arg(ScreenColor(i).name()));
}
}  // namespace

SidePanel::SidePanel(QWidget* page) : QWidget(page)
{
    setObjectName(QStringLiteral("Picture4"));
    resize(TwipsToPixels(SidePanelWidth), height());
    auto* side = new QVBoxLayout(this);
    side->setContentsMargins(2, 0, 2, 0);
    side->setSpacing(2);
    check5_ = ::Box(QStringLiteral("Known b."), QStringLiteral("View the known signal"), this);
    emcCommand1 = new QPushButton(QStringLiteral("Start"), this);
    emcCommand2 = new QPushButton(QStringLiteral("Stop"), this);
    command1_ = new QPushButton(QStringLiteral("CA -> PK"), this);
    Command2 = new QPushButton(QStringLiteral("CA = CF"), this);
    command3_ = new QPushButton(QStringLiteral("2 * CF"), this);
    check1_ = ::Box(QStringLiteral("Log"), QStringLiteral("Scale the frequency axis logarithmic"), this);
    for (QWidget* w : std::initializer_list<QWidget*>{check5_, emcCommand1, emcCommand2, command1_,
                                                      Command2, command3_, check1_})
        side->addWidget(w);
    // The style's smallest button is wider than these captions need; the
    // panel is as wide as its texts.
    for (QPushButton* b : {emcCommand1, emcCommand2, command1_, Command2, command3_})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 2 * b->fontMetrics().averageCharWidth());

    const char* captions[9] = {"Average", "Max. Hld", "Mem B", "QPeak", "Cursor A",
                               "Cursor B", "Cur. A-B (dB)", "Ambi. V", "Ambi. H"};
    for (int i = 0; i < 9; ++i) {
        Label2[i] = new QLabel(QLatin1String(captions[i]), this);
        Label2[i]->setObjectName(QStringLiteral("Label2_%1").arg(i));
    }
    for (int i = 0; i < 6; ++i) {
        Label3[i] = new QLabel(this);
        Label3[i]->setFixedSize(TwipsToPixels(200), TwipsToPixels(120));
    }
    freqa_ = ReadoutLabel(this, "freqa");
    leva_ = ReadoutLabel(this, "leva");
    freqb_ = ReadoutLabel(this, "freqb");
    levb_ = ReadoutLabel(this, "levb");
    freqab_ = ReadoutLabel(this, "freqab");
    levab_ = ReadoutLabel(this, "levab");
    side->addWidget(Label2[4]);
    side->addWidget(freqa_);
    side->addWidget(leva_);
    side->addWidget(Label2[5]);
    side->addWidget(freqb_);
    side->addWidget(levb_);
    side->addWidget(Label2[6]);
    side->addWidget(freqab_);
    side->addWidget(levab_);
    Label6 = new QLabel(this);
    Label6->setObjectName(QStringLiteral("Label6"));
    side->addWidget(Label6);
    Label11 = new QLabel(QStringLiteral("UNCAL"), this);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    Label11->setVisible(G.link.uncal == 1);
    side->addWidget(Label11);

    // Legend rows: the caption and its colour patch; Label1 and Label2(3)
    // share the first row.
    Label1 = new QLabel(QStringLiteral("Sample"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    auto row = [&](QWidget* a, QWidget* b, QLabel* patch) {
        auto* h = new QHBoxLayout;
        h->addWidget(a);
        if (b)
            h->addWidget(b);
        h->addStretch(1);
        h->addWidget(patch);
        side->addLayout(h);
    };
    row(Label1, Label2[3], Label3[0]);
    row(Label2[0], nullptr, Label3[1]);
    row(Label2[1], nullptr, Label3[2]);
    row(Label2[2], nullptr, Label3[3]);
    row(Label2[8], nullptr, Label3[5]);
    row(Label2[7], nullptr, Label3[4]);
    emcLabel1 = new QLabel(this);
    emcLabel3 = new QLabel(this);
    side->addWidget(emcLabel1);
    side->addWidget(emcLabel3);
    side->addStretch(1);

    // The names tests find the controls by.
    check1_->setObjectName(QStringLiteral("Check1"));
    check5_->setObjectName(QStringLiteral("Check5"));
    command1_->setObjectName(QStringLiteral("Command1"));
    Command2->setObjectName(QStringLiteral("Command2"));
    command3_->setObjectName(QStringLiteral("Command3"));
    emcCommand1->setObjectName(QStringLiteral("emcCommand1"));
    emcCommand2->setObjectName(QStringLiteral("emcCommand2"));
    emcLabel1->setObjectName(QStringLiteral("emcLabel1"));
    emcLabel3->setObjectName(QStringLiteral("emcLabel3"));
    for (int i = 0; i < 6; ++i)
        Label3[i]->setObjectName(QStringLiteral("Label3%1").arg(i));

    OnUserToggle(check1_, this, [this](bool on) { emit logClicked(on); });
    OnUserToggle(check5_, this, [this](bool on) { emit knownBandsClicked(on); });
    connect(command1_, &QPushButton::clicked, this, &SidePanel::cursorToPeakClicked);
    connect(emcCommand1, &QPushButton::clicked, this, &SidePanel::emcStartClicked);
    connect(emcCommand2, &QPushButton::clicked, this, &SidePanel::emcStopClicked);
    connect(Command2, &QPushButton::clicked, this, &SidePanel::centerToCursorClicked);
    connect(command3_, &QPushButton::clicked, this, &SidePanel::doubleCenterClicked);
}

void SidePanel::setupForMode(bool emc)
{
    Label1->setVisible(!emc);
    Label2[3]->setVisible(emc);
    Label2[8]->setVisible(emc);
    Label2[7]->setVisible(emc);
    Label3[5]->setVisible(emc);
    Label3[4]->setVisible(emc);
    for (QPushButton* b : {command1_, Command2, command3_})
        b->setVisible(!emc);
    Label2[1]->setText(emc ? QStringLiteral("Peak") : QStringLiteral("Max. Hld"));
    Label2[2]->setText(emc ? QStringLiteral("Sweep") : QStringLiteral("Mem B"));
    colorLegend(emc);
    emcCommand1->setEnabled(emc);
    emcCommand2->setEnabled(false);
    emcLabel1->setEnabled(emc);
    emcLabel3->setEnabled(emc);
    if (emc)
        Label11->setVisible(false);
}

void SidePanel::colorLegend(bool emc)
{
    Patch(Label3[0], emc ? ColorTable::Qpeak : ColorTable::Sample);
    Patch(Label3[1], ColorTable::Average);
    Patch(Label3[2], ColorTable::Maxhold);
    Patch(Label3[3], ColorTable::Memory);
    if (emc) {
        Patch(Label3[5], ColorTable::AmbientH);
        Patch(Label3[4], ColorTable::AmbientV);
    }
}

void SidePanel::setUnitCaption(const QString& text) { Label6->setText(text); }
void SidePanel::setLogEnabled(bool enabled) { check1_->setEnabled(enabled); }
void SidePanel::setLogChecked(bool checked) { SetQuietly(check1_, checked); }
void SidePanel::setKnownBandsChecked(bool checked) { SetQuietly(check5_, checked); }

void SidePanel::setReadouts(const CursorTexts& t)
{
    freqa_->setText(t.freqa);
    freqb_->setText(t.freqb);
    freqab_->setText(t.freqab);
    leva_->setText(t.leva);
    levb_->setText(t.levb);
    levab_->setText(t.levab);
}

CursorTexts SidePanel::readouts() const
{
    return {freqa_->text(), freqb_->text(), freqab_->text(), leva_->text(), levb_->text(), levab_->text()};
}

void SidePanel::setLiveButtonsEnabled(bool enabled)
{
    command1_->setEnabled(enabled);
    command3_->setEnabled(enabled);
}

void SidePanel::setCursorToPeakEnabled(bool enabled) { command1_->setEnabled(enabled); }

void SidePanel::setLegendCaption(int index, const QString& text)
{
    if (index >= 0 && index < 9) {
        Label2[index]->setText(text);
        Label2[index]->repaint();
    }
}

void SidePanel::setUncalVisible(bool visible) { Label11->setVisible(visible); }

void SidePanel::setEmcButtonsEnabled(bool start, bool stop)
{
    emcCommand1->setEnabled(start);
    emcCommand2->setEnabled(stop);
}

void SidePanel::setEmcStartEnabled(bool enabled) { emcCommand1->setEnabled(enabled); }

void SidePanel::setEmcLabel(int which, const QString& text)
{
    QLabel* l = which == 1 ? emcLabel1 : emcLabel3;
    l->setText(text);
    l->repaint();
}
