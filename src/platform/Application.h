#pragma once
// The program's application object: Qt's, and it knows how deep the event
// handled now lies in others still being handled. A wait that lets the
// window's events run (a dialog's loop, or an exchange that runs them
// itself) handles each one deeper than the event that began the wait; the
// focus teller (FocusTelling.h) asks this to hear a command out before the
// control behind it.
#include <QApplication>

class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* e) override;

    // Of this thread: 0 between events, 1 in one the loop hands out, 2 in
    // one sent or handed out while that one is handled, and so on.
    static int HandlingDepth();
    // Whether the running application is this one (the depth is counted).
    static bool Running();
};
