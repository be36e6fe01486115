#include "MDI.h"
#include "MainWiring.h"

#include "platform/Application.h"

int main(int argc, char** argv)
{
    Application app(argc, argv);
    // The close of the main window ends the program once its unload has run.
    QApplication::setQuitOnLastWindowClosed(false);
    MDI mdi;
    ConnectMainWindow(&mdi);
    WhenProgramEnds([] { QCoreApplication::quit(); });
    if (!MDIForm_Load(&mdi))
        return 0;
    mdi.showOnScreen();
    return app.exec();
}
