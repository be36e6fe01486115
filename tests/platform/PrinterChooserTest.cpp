// "Printer setup"'s own chooser as the print system's names make it.
#include "Controls.h"
#include "platform/PrinterChooser.h"

#include <QApplication>
#include <QComboBox>
#include <gtest/gtest.h>

// However long the names the print system gives (it allows 127
// characters), the chooser fits a 1024 pixel wide screen with its buttons,
// and a short list keeps the window as small as before.
TEST(PrinterChooserLook, StaysWithinTheScreenWhateverThePrintersAreNamed)
{
    const QString longest = QStringLiteral("Laserdrucker_im_Messraum_") + QString(102, QLatin1Char('W'));
    ASSERT_EQ(longest.size(), 127);
    for (const std::vector<QString>& printers :
         {std::vector<QString>{}, std::vector<QString>{QStringLiteral("Paper")},
          std::vector<QString>{QStringLiteral("Paper"), longest}}) {
        PrinterOffer offer;
        offer.printers = printers;
        offer.papers = QStringList{QStringLiteral("A4"), QStringLiteral("Letter")};
        offer.pdfFile = QStringLiteral("/home/user/report.pdf");
        offer.toFile = printers.empty();
        offer.printer = printers.empty() ? QString() : printers.back();
        PrinterChooser w;
        w.showOffer(offer);
        w.show();
        QApplication::processEvents();
        EXPECT_LE(w.width(), 600) << printers.size() << " printers";
        EXPECT_GE(w.width(), 300) << printers.size() << " printers";
        EXPECT_EQ(Control<QComboBox>(&w, "printerBox")->currentText(),
                  printers.empty() ? QStringLiteral("Print to File (PDF)") : printers.back())
            << "the name itself is kept whole";
    }
}
