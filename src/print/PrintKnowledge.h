#pragma once
// Apart because what the print system said is kept on the window's thread alone.
#include "PrintSystem.h"

namespace printsystem::detail {

// `counted`: the answer says whether any printer is installed.
void Learn(const Answer& a, bool counted);
// The whole list of printers: one it no longer names is gone.
void LearnPrinters(const Printers& p);

}  // namespace printsystem::detail
