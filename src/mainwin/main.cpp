#include "MDI.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MDI mdi;
    if (!mdi.MDIForm_Load())
        return 0;
    mdi.showOnScreen();
    return app.exec();
}
