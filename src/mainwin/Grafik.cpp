#include "Grafik.h"

#include "platform/Twips.h"
#include "core/DefinitionsDb.h"
#include "core/State.h"
#include "display/Display.h"
#include "display/Picture.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QLabel* ReadoutLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setMinimumWidth(80);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}
}  // namespace

Grafik::Grafik(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Measurement Display"));

    picture1_ = new Picture(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setMinimumSize(200, 150);
    picture1_->setCursor(Qt::CrossCursor);
    picture2_ = new Picture(this);
    picture2_->setObjectName(QStringLiteral("Picture2"));
    picture2_->setFixedWidth(44);
    picture3_ = new Picture(this);
    picture3_->setObjectName(QStringLiteral("Picture3"));
    picture3_->setFixedHeight(28);
    const QColor face = palette().color(QPalette::Window);
    picture2_->surface().setBackColor(face);
    picture3_->surface().setBackColor(face);

    auto* panel = new QWidget(this);
    auto* side = new QVBoxLayout(panel);
    side->setContentsMargins(6, 0, 0, 0);
    label6_ = new QLabel(panel);
    label6_->setObjectName(QStringLiteral("Label6"));
    label11_ = new QLabel(QStringLiteral("UNCAL"), panel);
    label11_->setObjectName(QStringLiteral("Label11"));
    label11_->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    label11_->setVisible(G.link.uncal == 1);
    label5_ = new QLabel(panel);
    label5_->setObjectName(QStringLiteral("Label5"));
    label5_->setWordWrap(true);
    label5_->setVisible(false);
    side->addWidget(label6_);
    side->addWidget(label11_);
    side->addWidget(label5_);

    const char* legend[4] = {"Sample", "Average", "Mem B", "Max. Hld"};
    for (int i = 0; i < 4; ++i) {
        label2_[i] = new QLabel(QLatin1String(legend[i]), panel);
        label2_[i]->setObjectName(QStringLiteral("Label2_%1").arg(i));
        side->addWidget(label2_[i]);
    }

    check1_ = new QCheckBox(QStringLiteral("Log"), panel);
    check5_ = new QCheckBox(QStringLiteral("Known b."), panel);
    check6_ = new QCheckBox(QStringLiteral("Zoom On"), panel);
    check1_->setChecked(G.scale.logAxis == 1);
    check5_->setChecked(G.displayOptions.knownBandsVisible != 0);
    side->addWidget(check1_);
    side->addWidget(check5_);
    side->addWidget(check6_);
    text2_ = new QLineEdit(panel);
    text2_->setObjectName(QStringLiteral("Text2"));
    text4_ = new QLineEdit(panel);
    text4_->setObjectName(QStringLiteral("Text4"));
    side->addWidget(text2_);
    side->addWidget(text4_);

    auto* readouts = new QGridLayout;
    freqa_ = ReadoutLabel(panel, "freqa");
    leva_ = ReadoutLabel(panel, "leva");
    freqb_ = ReadoutLabel(panel, "freqb");
    levb_ = ReadoutLabel(panel, "levb");
    freqab_ = ReadoutLabel(panel, "freqab");
    levab_ = ReadoutLabel(panel, "levab");
    readouts->addWidget(new QLabel(QStringLiteral("A"), panel), 0, 0);
    readouts->addWidget(freqa_, 0, 1);
    readouts->addWidget(leva_, 0, 2);
    readouts->addWidget(new QLabel(QStringLiteral("B"), panel), 1, 0);
    readouts->addWidget(freqb_, 1, 1);
    readouts->addWidget(levb_, 1, 2);
    readouts->addWidget(new QLabel(QStringLiteral("A-B"), panel), 2, 0);
    readouts->addWidget(freqab_, 2, 1);
    readouts->addWidget(levab_, 2, 2);
    side->addLayout(readouts);
    command1_ = new QPushButton(QStringLiteral("CA -> PK"), panel);
    command3_ = new QPushButton(QStringLiteral("2 * CF"), panel);
    side->addWidget(command1_);
    side->addWidget(command3_);
    side->addStretch(1);

    // The level strip starts with the chart and reaches down beside the
    // frequency strip; the frequency strip starts with the chart and runs on
    // under the side panel, so the last label has room.
    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->addWidget(picture2_, 0, 0, 2, 1);
    grid->addWidget(picture1_, 0, 1);
    grid->addWidget(panel, 0, 2);
    grid->addWidget(picture3_, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    for (Picture* p : {picture1_, picture2_, picture3_})
        connect(p, &Picture::resized, this, &Grafik::scheduleRedraw);
    connect(picture1_, &Picture::mouseMoved, this, &Grafik::Picture1_MouseMove);
    // "Log" reacts to the user only.
    connect(check1_, &QCheckBox::clicked, this, [](bool on) {
        G.scale.logAxis = on ? 1 : 0;
        G.ui.redrawRequest = 1;
    });
    connect(check5_, &QCheckBox::clicked, this, [](bool on) {
        G.displayOptions.knownBandsVisible = on ? -1 : 0;
        G.ui.redrawRequest = 1;
    });
    connect(check6_, &QCheckBox::clicked, this, [](bool on) {
        G.scale.zoomOn = on ? -1 : 0;
        G.ui.redrawRequest = 1;
    });
    connect(command1_, &QPushButton::clicked, this, [] { CursorToPeak(); });

    SetChartView(this);
}

Grafik::~Grafik()
{
    if (CurrentChartView() == static_cast<ChartView*>(this))
        SetChartView(nullptr);
}

void Grafik::scheduleRedraw()
{
    if (redrawPending_)
        return;
    redrawPending_ = true;
    QTimer::singleShot(0, this, [this] {
        redrawPending_ = false;
        if (!isMinimized())
            DrawDisplay();
    });
}

void Grafik::Picture1_MouseMove(Qt::MouseButtons buttons, QPointF at)
{
    const bool overCursor = ChartMouseMove(buttons, at.x(), at.y());
    picture1_->setCursor(overCursor ? Qt::SizeHorCursor : Qt::CrossCursor);
}

Surface* Grafik::chart()
{
    return &picture1_->surface();
}

Surface* Grafik::levelScale()
{
    return &picture2_->surface();
}

Surface* Grafik::freqScale()
{
    return &picture3_->surface();
}

void Grafik::setCaption(const QString& text)
{
    setWindowTitle(text);
}

QString Grafik::caption() const
{
    return windowTitle();
}

void Grafik::setDistanceCaption(const QString& text)
{
    label5_->setText(text);
}

void Grafik::setDistanceVisible(bool visible)
{
    label5_->setVisible(visible);
}

void Grafik::setUnitCaption(const QString& text)
{
    label6_->setText(text);
}

void Grafik::setLogEnabled(bool enabled)
{
    check1_->setEnabled(enabled);
}

void Grafik::setLogChecked(bool checked)
{
    check1_->setChecked(checked);
}

void Grafik::setKnownBandsChecked(bool checked)
{
    check5_->setChecked(checked);
}

void Grafik::setZoomChecked(bool checked)
{
    check6_->setChecked(checked);
}

void Grafik::setZoomTexts(const QString& start, const QString& span)
{
    text2_->setText(start);
    text4_->setText(span);
}

void Grafik::setReadouts(const CursorTexts& t)
{
    freqa_->setText(t.freqa);
    freqb_->setText(t.freqb);
    freqab_->setText(t.freqab);
    leva_->setText(t.leva);
    levb_->setText(t.levb);
    levab_->setText(t.levab);
}

CursorTexts Grafik::readouts() const
{
    return {freqa_->text(), freqb_->text(), freqab_->text(),
            leva_->text(),  levb_->text(),  levab_->text()};
}

void Grafik::setLiveButtonsEnabled(bool enabled)
{
    command1_->setEnabled(enabled);
    command3_->setEnabled(enabled);
}

void Grafik::setLegendCaption(int index, const QString& text)
{
    if (index >= 0 && index < 4) {
        label2_[index]->setText(text);
        label2_[index]->repaint();
    }
}

void Grafik::setUncalVisible(bool visible)
{
    label11_->setVisible(visible);
}

void Grafik::Form_Load()
{
    QWidget* frame = parentWidget() ? parentWidget() : this;
    const WindowLayout& l = G.layout;
    frame->setGeometry(TwipsToPixels(l.grafikLeft), TwipsToPixels(l.grafikTop),
                       TwipsToPixels(l.grafikWidth), TwipsToPixels(l.grafikHeight));
    if (l.grafikWindowState == 2)
        frame->showMaximized();
    else if (l.grafikWindowState == 1)
        frame->showMinimized();
    else
        frame->show();
    BindDataControls();
}

void Grafik::placement(int* state, double* left, double* top, double* width, double* height) const
{
    const QWidget* frame = parentWidget() ? parentWidget() : this;
    *state = frame->isMinimized() ? 1 : frame->isMaximized() ? 2 : 0;
    const QRect g = frame->geometry();
    *left = PixelsToTwips(g.x());
    *top = PixelsToTwips(g.y());
    *width = PixelsToTwips(g.width());
    *height = PixelsToTwips(g.height());
}

void Grafik::StorePlacement()
{
    int state = 0;
    double left, top, width, height;
    placement(&state, &left, &top, &width, &height);
    G.layout.grafikWindowState = int16_t(state);
    if (state == 0) {
        G.layout.grafikLeft = int16_t(qBound(-32768.0, left, 32767.0));
        G.layout.grafikTop = int16_t(qBound(-32768.0, top, 32767.0));
        G.layout.grafikWidth = int16_t(qBound(-32768.0, width, 32767.0));
        G.layout.grafikHeight = int16_t(qBound(-32768.0, height, 32767.0));
    }
}
