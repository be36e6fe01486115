#include "HeldInput.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <deque>
#include <memory>
#include <utility>

namespace {
int heldInput = 0;
}

HoldUserInput::HoldUserInput()
{
    ++heldInput;
}

HoldUserInput::~HoldUserInput()
{
    --heldInput;
}

bool UserInputHeld()
{
    return heldInput > 0;
}

// ---- the input gate -----------------------------------------------------------

namespace {

const char* const ActsAtOnceProperty = "rk720nActsAtOnce";

// The user's own doings; a window's events (painting, timers, focus, the
// accessibility interface reading it) are not among them.
bool IsUserInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return false;
    }
}

bool IsKeyInput(QEvent::Type t)
{
    return t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::InputMethod;
}

bool IsPress(QEvent::Type t)
{
    return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick;
}

// What Qt does for a click made by the user: the control clicked, or the
// nearest of its parents that takes the focus by a click, takes it.
void GiveClickFocus(QWidget* clicked)
{
    for (QWidget* w = clicked; w; w = w->parentWidget()) {
        QWidget* proxy = w;
        while (proxy->focusProxy())
            proxy = proxy->focusProxy();
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus &&
            (proxy->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow() || proxy->hasFocus())
            return;
    }
}

// Keys typed ahead go where they would go now, as in a program that was
// busy: into the menu that held input has opened by the time they are given
// (Alt+D, then L), into a dialog that has opened meanwhile, to the control
// that has the focus after the keys before them have acted (a Tab moves on
// to the next box, and what follows is typed there). Only a window without
// any focus leaves them with the control they were typed into.
QObject* KeyTarget(QObject* typedInto)
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    return typedInto;
}

// The window of w is behind a dialog that takes all input (a question that
// appeared since the input was held): the input waits until it has gone.
bool BehindDialog(const QWidget* w)
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !w)
        return false;
    for (const QWidget* p = w->window(); p; p = p->parentWidget() ? p->parentWidget()->window() : nullptr)
        if (p == modal)
            return false;
    return true;
}

// A dialog has opened that takes all input, but the window system has not
// made it the active window yet.
bool DialogNotYetActive()
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->isVisible() && QApplication::activeWindow() != modal;
}

// The widget an input is aimed at: the control itself, or the widget that
// holds the action or shortcut it is for.
QWidget* OwnerWidget(QObject* o)
{
    while (o && !o->isWidgetType())
        o = o->parent();
    return static_cast<QWidget*>(o);
}

struct Waiting {
    QPointer<QObject> receiver;     // the input's receiver, or the call's context
    std::unique_ptr<QEvent> event;  // held input; none for a call
    std::function<void()> call;
    // For the own work of what acted at once: the dialog open when it was
    // asked for; one that appeared since (a question in the middle of a
    // procedure) is waited for.
    QPointer<QWidget> modal;

    bool canGoNow() const
    {
        if (!event) {
            QWidget* now = QApplication::activeModalWidget();
            return call && (!now || now == modal.data());
        }
        // Keys go to the dialog that a held click has opened only once the
        // window system has made it the active window: until then the focus
        // is still the control behind it (a window manager activates a new
        // window a round trip later, a busy machine later still).
        if (IsKeyInput(event->type()))
            return !DialogNotYetActive();
        // A shortcut is aimed at its control's window, as a click is: one
        // behind a dialog that has opened since waits until it has gone.
        return !BehindDialog(OwnerWidget(receiver.data()));
    }
};

class InputGate : public QObject {
public:
    InputGate(QCoreApplication* app) : QObject(app)
    {
        setObjectName(QStringLiteral("InputGate"));
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] { give(); });
    }

    std::function<bool()> holding;
    std::function<bool()> lineFree;
    std::function<void()> newWork;

    bool holdsNow() const { return holding && holding(); }
    // A call that comes while held input is given comes from it, and acts in its place.
    bool holdsCall() const { return holdsNow() || (giving_ == 0 && waitingHere()); }

    // Something held can be given now: what the user does now waits behind
    // it. (Input behind a question that appeared since waits; the question
    // takes its answer meanwhile.)
    bool waitingHere() const { return !held_.empty() && held_.front().canGoNow(); }

    void exchangeBegins()
    {
        modalBefore_ = QApplication::activeModalWidget();
        popupBefore_ = QApplication::activePopupWidget();
    }

    void exchangeEnds()
    {
        if (!held_.empty() || !after_.empty())
            timer_.start(0);
    }

    void takeInTurn(QObject* context, std::function<void()> call)
    {
        Waiting w;
        w.receiver = context;
        w.call = std::move(call);
        held_.push_back(std::move(w));
        timer_.start();
    }

    void afterExchange(QObject* context, std::function<void()> call)
    {
        Waiting w;
        w.receiver = context;
        w.call = std::move(call);
        w.modal = QApplication::activeModalWidget();
        after_.push_back(std::move(w));
        timer_.start();
    }

    int count() const { return int(held_.size() + after_.size()); }

    void clear()
    {
        held_.clear();
        after_.clear();
        timer_.stop();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut || e->type() == QEvent::FocusIn) {
            noteClickFocus(o, static_cast<QFocusEvent*>(e));
            return false;
        }
        if (!IsUserInput(e->type()))
            return false;
        // Input to a window comes on to its widgets: held there, where it is
        // known what it is aimed at. A shortcut goes to its action or button.
        if (!o->isWidgetType() && e->type() != QEvent::Shortcut)
            return false;
        // What is given now, and its way up to the parents, passes.
        // The user's own input to that control meanwhile (a second click
        // on the button whose click is given, inside the loop that click's
        // work lets run) is new input: it waits its turn behind.
        if (giving_ > 0 && e->type() == givingType_ && (e == givingEvent_ || IsAncestor(o, givingTo_)))
            return false;
        const ClickFocus clickFocus = IsPress(e->type()) ? std::exchange(clickFocus_, {}) : ClickFocus{};
        if (!holdsNow() && !waitingHere())
            return false;
        // The focus a click has taken already (Qt gives it before the click
        // is delivered) goes back, and the click takes it in its turn: keys
        // typed before the click go where they were aimed, those typed
        // after it follow it. So does the focus of a control that acts at
        // once (Stop, "Auto", "RM"); a question's and a frame's stay.
        bool atOnce = passesAtOnce(o, e);
        // A frame acts at once unless input is held before it: bringing its
        // window up would take the focus from the keys typed before it.
        if (atOnce && !held_.empty() && qobject_cast<QMdiSubWindow*>(o) && e->type() != QEvent::MouseMove)
            atOnce = false;
        if (atOnce && !ActsAtOnceMarked(o))
            return false;
        // (A frame passes the focus on to its window's control.)
        QWidget* focus = QApplication::focusWidget();
        if (clickFocus.taken && focus && (focus == clickFocus.taken || clickFocus.taken->isAncestorOf(focus)) &&
            (clickFocus.taken == o || IsAncestor(clickFocus.taken, o))) {
            if (clickFocus.lost)
                clickFocus.lost->setFocus(Qt::OtherFocusReason);
            else
                clickFocus.taken->clearFocus();
            if (atOnce)
                takeInTurn(o, [clicked = QPointer<QWidget>(static_cast<QWidget*>(o))] {
                    if (clicked && clicked->isVisible())
                        GiveClickFocus(clicked);
                });
        }
        if (atOnce)
            return false;
        Waiting w;
        w.receiver = o;
        w.event.reset(e->clone());
        held_.push_back(std::move(w));
        timer_.start();
        return true;
    }

private:
    // The focus a click moved: from `lost` (none: no control had it) to `taken`.
    struct ClickFocus {
        QPointer<QWidget> lost;
        QPointer<QWidget> taken;
    };

    void noteClickFocus(QObject* o, const QFocusEvent* e)
    {
        // The focus moved by what the gate gives is no click of the user's now.
        if (e->reason() != Qt::MouseFocusReason || !o->isWidgetType() || giving_ > 0)
            return;
        if (e->type() == QEvent::FocusOut) {
            clickFocus_ = {static_cast<QWidget*>(o), nullptr};
        } else {
            if (clickFocus_.taken)
                clickFocus_.lost = nullptr;
            clickFocus_.taken = static_cast<QWidget*>(o);
        }
    }

    static bool IsAncestor(const QObject* o, const QObject* of)
    {
        for (const QObject* p = of ? of->parent() : nullptr; p; p = p->parent())
            if (p == o)
                return true;
        return false;
    }

    bool passesAtOnce(QObject* o, QEvent* e) const
    {
        // Moving the pointer over the window is no doing of the user's; a
        // drag (a button held) is.
        if (e->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(e)->buttons() == Qt::NoButton)
            return true;
        return takesAtOnce(o);
    }

public:
    // What is aimed at o acts at once, by whatever road it comes.
    bool takesAtOnce(const QObject* o) const
    {
        if (ActsAtOnceMarked(o))
            return true;
        auto* w = qobject_cast<const QWidget*>(o);
        if (!w)
            return false;
        // The frame of a child window: moving it, or closing it (the Toolbox's
        // close ends a trigger wait at once).
        if (qobject_cast<const QMdiSubWindow*>(w))
            return true;
        // A question the exchange itself asks takes its answer; a notice
        // that waits for nobody (a message box that is not modal) can be
        // read and put away.
        const QWidget* top = w->window();
        if (qobject_cast<const QMessageBox*>(top) && !top->isModal() && top->windowModality() == Qt::NonModal)
            return true;
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* popup = QApplication::activePopupWidget();
        if (modal && top == modal && modal != modalBefore_.data())
            return true;
        if (popup && top == popup && popup != popupBefore_.data())
            return true;
        return false;
    }

private:
    // Gives what waits, in order, where the user is now; what acted at once
    // does its own work first.
    void give()
    {
        for (;;) {
            if (holdsNow() || UserInputHeld())
                break;
            std::deque<Waiting>* from = nullptr;
            std::deque<Waiting>::iterator it;
            if (!lineFree || lineFree()) {
                it = std::find_if(after_.begin(), after_.end(), [](const Waiting& w) { return w.canGoNow(); });
                if (it != after_.end())
                    from = &after_;
            }
            // Held input in its order: what cannot go yet (behind a question)
            // keeps what follows it waiting too.
            if (!from && !held_.empty() && held_.front().canGoNow()) {
                it = held_.begin();
                from = &held_;
            }
            if (!from)
                break;
            Waiting w = std::move(*it);
            from->erase(it);
            // What is given may open a dialog and wait in its event loop:
            // what was typed after it goes there. A timer does not fire
            // again inside its own handler, so that pass comes from another.
            if (!held_.empty() || !after_.empty())
                passInside();
            if (newWork)
                newWork();
            giveOne(w);
        }
        if (held_.empty() && after_.empty())
            timer_.stop();
        else
            timer_.setInterval(10);  // waits for the line or a question: looks again shortly
    }

    void passInside()
    {
        if (passInside_)
            return;
        passInside_ = true;
        QTimer::singleShot(10, this, [this] {
            passInside_ = false;
            give();
        });
    }

    void giveOne(Waiting& w)
    {
        QObject* r = w.receiver.data();
        if (!r)
            return;  // its window has gone
        if (!w.event) {
            // What the call does (a click, a menu entry) acts in its turn, now.
            const QObject* givingTo = givingTo_;
            const QEvent::Type givingType = givingType_;
            const QEvent* givingEvent = givingEvent_;
            ++giving_;
            givingTo_ = nullptr;
            givingType_ = QEvent::None;
            givingEvent_ = nullptr;
            w.call();
            --giving_;
            givingTo_ = givingTo;
            givingType_ = givingType;
            givingEvent_ = givingEvent;
            return;
        }
        if (IsKeyInput(w.event->type()))
            r = KeyTarget(r);
        // A control hidden or disabled since does nothing.
        if (auto* widget = qobject_cast<QWidget*>(r); widget && (!widget->isVisible() || !widget->isEnabled()))
            return;
        if (auto* action = qobject_cast<QAction*>(r); action && !action->isEnabled())
            return;
        if (auto* shortcut = qobject_cast<QShortcut*>(r); shortcut && !shortcut->isEnabled())
            return;
        const QObject* givingTo = givingTo_;
        const QEvent::Type givingType = givingType_;
        const QEvent* givingEvent = givingEvent_;
        ++giving_;
        givingTo_ = r;
        givingType_ = w.event->type();
        givingEvent_ = w.event.get();
        if (IsPress(w.event->type()))
            if (auto* clicked = qobject_cast<QWidget*>(r))
                GiveClickFocus(clicked);
        QCoreApplication::sendEvent(r, w.event.get());
        --giving_;
        givingTo_ = givingTo;
        givingType_ = givingType;
        givingEvent_ = givingEvent;
    }

    std::deque<Waiting> held_;
    std::deque<Waiting> after_;
    QTimer timer_;
    bool passInside_ = false;  // a pass is due that can run inside a given event's own loop
    ClickFocus clickFocus_;  // what the last click did to the focus, until its press is seen
    QPointer<QWidget> modalBefore_;  // what was modal and popped up when the line was taken
    QPointer<QWidget> popupBefore_;
    int giving_ = 0;
    const QObject* givingTo_ = nullptr;
    QEvent::Type givingType_ = QEvent::None;
    const QEvent* givingEvent_ = nullptr;  // the held event itself, as its receiver gets it
};

QPointer<InputGate> gate;

}  // namespace

void InstallInputGate(QCoreApplication* app, std::function<bool()> holding, std::function<bool()> lineFree,
                      std::function<void()> newWork)
{
    if (!app)
        return;
    if (!gate)
        gate = new InputGate(app);
    gate->holding = std::move(holding);
    gate->lineFree = std::move(lineFree);
    gate->newWork = std::move(newWork);
    // The last filter installed sees an event first: the gate comes before
    // every other rule of keys and buttons, which act once it gives the input.
    app->removeEventFilter(gate);
    app->installEventFilter(gate);
}

void RemoveInputGate()
{
    if (!gate)
        return;
    gate->clear();
    gate->holding = nullptr;
    gate->lineFree = nullptr;
    gate->newWork = nullptr;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(gate);
}

void ActsAtOnce(QObject* control)
{
    if (control)
        control->setProperty(ActsAtOnceProperty, true);
}

bool ActsAtOnceMarked(const QObject* control)
{
    return control && control->property(ActsAtOnceProperty).toBool();
}

void ExchangeBegins()
{
    if (gate)
        gate->exchangeBegins();
}

void ExchangeEnds()
{
    if (gate)
        gate->exchangeEnds();
}

bool InputGateHolds()
{
    return gate && gate->holding && (gate->holdsNow() || gate->waitingHere());
}

bool InputGateHoldsCalls()
{
    return gate && gate->holding && gate->holdsCall();
}

bool TakesInputAtOnce(const QObject* control)
{
    if (!control)
        return false;
    return gate ? gate->takesAtOnce(control) : ActsAtOnceMarked(control);
}

void TakeInTurn(QObject* context, std::function<void()> call, const QObject* control)
{
    if (!call)
        return;
    if (!TakesInputAtOnce(control) && InputGateHoldsCalls()) {
        gate->takeInTurn(context, std::move(call));
        return;
    }
    call();
}

void AfterExchange(QObject* context, std::function<void()> call)
{
    if (!call)
        return;
    if (gate && gate->lineFree && !gate->lineFree()) {
        gate->afterExchange(context, std::move(call));
        return;
    }
    call();
}

int HeldInputCount()
{
    return gate ? gate->count() : 0;
}

void DropHeldInput()
{
    if (gate)
        gate->clear();
}
