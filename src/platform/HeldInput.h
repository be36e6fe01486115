#pragma once
#include <functional>

class QCoreApplication;
class QObject;

// While the window waits for an answer that what the user does must not
// overtake (the print system's), the event loops that run inside the wait
// (a sweep read letting events run) hold the user's input too; it is taken
// once the wait ends.
class HoldUserInput {
public:
    HoldUserInput();
    ~HoldUserInput();
    HoldUserInput(const HoldUserInput&) = delete;
    HoldUserInput& operator=(const HoldUserInput&) = delete;
};
bool UserInputHeld();

// ---- the input gate -----------------------------------------------------------
// What the user does while the line is in an exchange acts once the exchange
// has let the line go, in the order it was done, and never inside it. The
// window's events go on running inside the waits (painting, timers, the
// accessibility interface reading it); only the user's presses, keys,
// shortcuts, wheel turns and context menus are held, and given to the window
// again, one after the other, once the line is free: each then acts on the
// program as it is then, as if it had been done at that moment (a control
// hidden or disabled meanwhile does nothing). Input given while held input
// waits to be given is held behind it, so nothing overtakes.
//
// Only these take their input at once: the controls marked with ActsAtOnce
// (they end what the line is doing: Stop, "Auto", "RM"), the frames of the
// child windows (moving or closing one), the message boxes and dialogs that
// appear after the line was taken (the exchange's own questions), and the
// notices that wait for nobody (put away at once).
//
// holding: the line is in an exchange whose waits hold the input.
// lineFree: no exchange has the line (for the work of AfterExchange).
// newWork: called as each held input or call is given, before it acts:
// what it does is the user's new work, no part of the doing that held it
// (given one after the other, with no pass of the event loop between).
// Installed once, by the main window's wiring; later calls change the
// predicates only.
void InstallInputGate(QCoreApplication* app, std::function<bool()> holding, std::function<bool()> lineFree,
                      std::function<void()> newWork = {});
void RemoveInputGate();
// Input aimed at `control` (its clicks, keys and its shortcut) is never held.
void ActsAtOnce(QObject* control);
bool ActsAtOnceMarked(const QObject* control);
// The line has just been taken for an exchange: what is modal or popped up
// now is held from, what appears from here on takes its input.
void ExchangeBegins();
// The line has been let go: what is held is given as soon as the window's
// events run outside any exchange.
void ExchangeEnds();
// Input aimed at `control` acts at once, whatever holds the rest: a control
// marked ActsAtOnce, a child window's frame, a notice, or a control of a
// question the exchange under way has asked.
bool TakesInputAtOnce(const QObject* control);
// True while input aimed at an ordinary control is held.
bool InputGateHolds();
// True while TakeInTurn would keep a call for later.
bool InputGateHoldsCalls();
// Runs `call` now, or, while input is held, in its turn after it: for the
// roads that bring no input event (the accessibility interface's press of a
// button, a menu entry chosen through it). Input to `control` that acts at
// once (TakesInputAtOnce) runs at once. Nothing runs once `context` is gone.
void TakeInTurn(QObject* context, std::function<void()> call, const QObject* control = nullptr);
// Runs `call` once the line is free, before any held input is given: the
// own work of what acted at once ("RM" connecting or returning the analyzer
// to local, the close of the main window). Runs now when the line is free.
void AfterExchange(QObject* context, std::function<void()> call);
// How many inputs and calls wait to be given.
int HeldInputCount();
// The program ends: what waits to be given has nothing left to act on.
void DropHeldInput();
