/*
 * Points RK720N_HOME at the holder's own folder while it lives, copying the template database in
 * as RK720.mdb when asked and installing its dialogs; the destructor undoes both.
 */
#include "TestHome.h"

#include <QFile>

#ifndef RK720N_TEMPLATE_DB
#error "RK720N_TEMPLATE_DB must name the generated template database"
#endif

TestHome::TestHome(bool withTemplate)
{
    oldHome_ = qgetenv("RK720N_HOME");
    qputenv("RK720N_HOME", dir_.path().toLocal8Bit());
    if (withTemplate)
        QFile::copy(templateDb(), file(QStringLiteral("RK720.mdb")));
    SetDialogs(&dialogs_);
}

TestHome::~TestHome()
{
    SetDialogs(nullptr);
    if (oldHome_.isNull())
        qunsetenv("RK720N_HOME");
    else
        qputenv("RK720N_HOME", oldHome_);
}

QString TestHome::templateDb()
{
    return QStringLiteral(RK720N_TEMPLATE_DB);
}
