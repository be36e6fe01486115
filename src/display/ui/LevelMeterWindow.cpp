/*
 * Runs the single level meter window: a caption label above a Graph widget that paints the kept
 * LevelMeterPicture. ShowLevelMeter creates the window and wires its closing signal to save the
 * placement into the shared layout. It then adopts the window as a child, calls Form_Load with the
 * stored place, and has DrawLevelMeter fill it from cursor A. The file-scope pointer current
 * tracks the open window. Form_Unload clears that pointer and emits closing once, whether the
 * window is closed or destroyed.
 */
#include "LevelMeterWindow.h"

#include "core/ChildWindow.h"
#include "core/Hooks.h"
#include "core/State.h"
#include "platform/Twips.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

// As a QPointer it reads null once the window is deleted.
QPointer<LevelMeterWindow> current;

class Graph : public QWidget {
public:
    Graph(LevelMeterWindow* owner, QWidget* parent) : QWidget(parent), owner_(owner)
    {
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Until the first picture arrives the graph is plain white.
        if (owner_->hasPicture())
            PaintLevelMeter(p, rect(), owner_->picture());
        else
            p.fillRect(rect(), Qt::white);
    }

private:
    LevelMeterWindow* owner_;
};

void TakeTwips(int16_t& field, double twips)
{
    // A twips value that does not fit 16 bits leaves the field unchanged.
    const double r = std::nearbyint(twips);
    if (r >= std::numeric_limits<int16_t>::min() && r <= std::numeric_limits<int16_t>::max())
        field = int16_t(r);
}

}  // namespace

LevelMeterWindow* LevelMeterWindow::instance()
{
    return current;
}

LevelMeterWindow* LevelMeterWindow::create()
{
    current = new LevelMeterWindow;
    return current;
}

LevelMeterWindow::LevelMeterWindow()
{
    setWindowTitle(QStringLiteral("Levelmeter"));
    // Closing deletes the window; both closeEvent and the destructor lead to Form_Unload.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    label1_ = new QLabel(this);
    graph_ = new Graph(this, this);
    layout->addWidget(label1_);
    layout->addWidget(graph_, 1);
    label1_->setMinimumHeight(TwipsToPixels(300));
    resize(sizeHint());
}

QSize LevelMeterWindow::sizeHint() const
{
    return {TwipsToPixels(DesignWidth), TwipsToPixels(DesignHeight)};
}

LevelMeterWindow::~LevelMeterWindow()
{
    Form_Unload();
}

QWidget* LevelMeterWindow::frame() const
{
    // Once the window has a parent frame, placement and showing act on that frame.
    return parentWidget() ? parentWidget() : const_cast<LevelMeterWindow*>(this);
}

void LevelMeterWindow::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    QWidget::closeEvent(e);
}

void LevelMeterWindow::Form_Load(int state, double left, double top, const WindowPlacement* beside)
{
    QWidget* f = frame();
    // The frame around the window is sized for the window's design client area.
    if (f != this)
        f->resize(f->sizeHint());
    QPoint at(TwipsToPixels(left), TwipsToPixels(top));
    if (beside && f->parentWidget()) {
        const QRect g(TwipsToPixels(beside->left), TwipsToPixels(beside->top), TwipsToPixels(beside->width),
                      TwipsToPixels(beside->height));
        const QSize area = f->parentWidget()->size();
        // The stored place is moved only if it overlaps the measurement window. It goes first to
        // that window's right, aligned at the top, when that fits the area's width, and otherwise
        // below it, aligned at the left, when that fits the height. If neither fits, it stays
        // overlapping.
        if (QRect(at, f->size()).intersects(g)) {
            if (g.right() + 1 + f->width() <= area.width())
                at = QPoint(g.right() + 1, g.top());
            else if (g.bottom() + 1 + f->height() <= area.height())
                at = QPoint(g.left(), g.bottom() + 1);
        }
    }
    f->move(at);
    if (state == 2)
        f->showMaximized();
    else if (state == 1)
        f->showMinimized();
    else
        f->show();
    // The call is qualified because show(const LevelMeterPicture&) hides QWidget::show.
    QWidget::show();
}

void LevelMeterWindow::Form_Unload()
{
    // closeEvent and the destructor both arrive here; the flag makes the second call do nothing,
    // so closing is emitted once.
    if (unloaded_)
        return;
    unloaded_ = true;
    int state = 0;
    double left = 0, top = 0;
    // The placement is read before the window goes, so closing reports where it last stood.
    placement(&state, &left, &top);
    emit closing(state, left, top);
    if (current == this)
        current = nullptr;
}

void LevelMeterWindow::placement(int* state, double* left, double* top) const
{
    const QWidget* f = frame();
    *state = f->isMinimized() ? 1 : f->isMaximized() ? 2 : 0;
    *left = PixelsToTwips(f->x());
    *top = PixelsToTwips(f->y());
}

void LevelMeterWindow::show(const LevelMeterPicture& pic)
{
    picture_ = pic;
    hasPicture_ = true;
    // A picture without a caption keeps the previous label text.
    if (pic.caption)
        label1_->setText(*pic.caption);
    graph_->update();
}

QString LevelMeterWindow::caption() const
{
    return label1_->text();
}

void DrawLevelMeter()
{
    LevelMeterWindow* w = LevelMeterWindow::instance();
    if (!w)
        return;
    // When there is no picture for cursor A, nothing is redrawn and the previous picture stays.
    if (const std::optional<LevelMeterPicture> pic = LevelMeterAtCursorA())
        w->show(*pic);
}

LevelMeterWindow* ShowLevelMeter()
{
    if (LevelMeterWindow* open = LevelMeterWindow::instance())
        return open;
    LevelMeterWindow* w = LevelMeterWindow::create();
    // Closed, however: the place the user gave it is kept for the next opening.
    QObject::connect(w, &LevelMeterWindow::closing, [](int state, double left, double top) {
        G.ui.levelmeterOpen = 0;
        // A minimised or maximised close stores neither the place nor the state, so the last
        // normal place is kept.
        if (state == 0) {
            TakeTwips(G.layout.levelmeterLeft, left);
            TakeTwips(G.layout.levelmeterTop, top);
            G.layout.levelmeterWindowState = 0;
        }
    });
    AdoptChildWindow(w);
    // The first place, before the user chose one, lies beside the measurement
    // window when the main window's area has room there, not over the chart.
    const WindowLayout& l = G.layout;
    WindowPlacement chart;
    // The beside placement needs the default place, an installed hook, and a measurement window
    // that the hook reports in normal state. The short-circuit means the hook is not called unless
    // the place is still the default.
    const bool beside = l.levelmeterLeft == LevelMeterWindow::DefaultLeft &&
                        l.levelmeterTop == LevelMeterWindow::DefaultTop && Hooks().grafikPlacement &&
                        Hooks().grafikPlacement(&chart) && chart.state == 0;
    w->Form_Load(l.levelmeterWindowState, l.levelmeterLeft, l.levelmeterTop, beside ? &chart : nullptr);
    // -1 marks the window open in the shared state, and the closing handler sets it back to 0.
    G.ui.levelmeterOpen = -1;
    DrawLevelMeter();
    return w;
}

void UnloadLevelMeter()
{
    if (LevelMeterWindow* w = LevelMeterWindow::instance())
        CloseChildWindow(w);
}
