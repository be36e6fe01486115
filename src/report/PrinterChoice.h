#pragma once
// What the report's jobs take from "Printer setup".
#include "print/PrintSystem.h"

#include <QPageLayout>
#include <QString>

// The folder an interactive job proposes: the last PDF's, the measurement
// file's, else the program folder.
QString ProposedFolder();
// The page of a paper as the print system measures it; invalid when unknown.
QPageLayout LayoutOf(const printsystem::Paper& paper);
