#include "MDI.h"
#include "MainWiring.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MDI mdi;
    ConnectMainWindow(&mdi);
    if (!MDIForm_Load(&mdi))
        return 0;
    mdi.showOnScreen();
    return app.exec();
}
