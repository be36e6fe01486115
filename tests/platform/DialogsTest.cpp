// The GUI dialogs as the program wires them.
#include "platform/Dialogs.h"

#include <gtest/gtest.h>

// "Printer setup" is a window above the dialogs, given to them with their
// parent: asked before it was given, they stop the program with the reason
// instead of reporting that the user chose nothing.
TEST(GuiDialogsDeathTest, PrinterSetupWithoutAChooserStopsWithTheReason)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SetDialogs(nullptr);
            PrinterOffer offer;
            offer.printers = {QStringLiteral("Temp")};
            dialogs().choosePrinter(offer);
        },
        "\"Printer setup\" has no chooser: SetDialogParent was never given one");
}
