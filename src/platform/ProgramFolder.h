#pragma once
#include <QString>

// The folder "beside the program": the executable's folder, unless the
// environment variable RK720N_HOME names another (tests always set it).
QString ProgramFolder();
// A file beside the program.
QString ProgramFile(const QString& name);
// True when a file or folder of that name exists; any error yields false.
bool FileExists(const QString& path);
