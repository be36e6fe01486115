#include "Grafik.h"

#include "platform/Twips.h"
#include "core/DefinitionsDb.h"
#include "core/State.h"

#include <QMdiSubWindow>
#include <QVBoxLayout>

Grafik::Grafik(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Measurement Display"));
    auto* layout = new QVBoxLayout(this);
    picture1_ = new QWidget(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setMinimumSize(200, 150);
    layout->addWidget(picture1_, 1);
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
