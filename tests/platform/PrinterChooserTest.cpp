// "Printer setup"'s own chooser as the print system's names make it.
#include "platform/ui/PrinterChooser.h"

#include "Controls.h"
#include "PickItem.h"

#include <QAbstractItemView>
#include <QAccessible>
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

namespace {
QStringList Items(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}
}  // namespace

// The two lists are heard by their captions, the item chosen as their value,
// and stay lists whose items a reader can walk; a PDF is offered no "printer's
// own paper", and a paper the user did not pick stays what it was.
TEST(PrinterChooserLook, ListsAreHeardByTheirCaptionsAndAPdfHasNoPrintersPaper)
{
    PrinterOffer offer;
    offer.printers = {QStringLiteral("Temp"), QStringLiteral("Paper")};
    offer.papers = QStringList{QStringLiteral("A4"), QStringLiteral("Letter")};
    offer.pdfFile = QStringLiteral("/home/user/report.pdf");
    offer.printer = QStringLiteral("Temp");
    PrinterChooser w;
    w.showOffer(offer);
    w.show();
    QApplication::processEvents();
    auto* printers = Control<QComboBox>(&w, "printerBox");
    auto* papers = Control<QComboBox>(&w, "paperBox");
    const struct {
        QComboBox* box;
        const char* name;
        const char* value;
    } lists[] = {{printers, "Printer", "Temp"}, {papers, "Paper", "The printer's own paper"}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(l.box);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), QAccessible::ComboBox);
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), l.name);
        EXPECT_EQ(a->text(QAccessible::Value).toStdString(), l.value);
        ASSERT_EQ(a->childCount(), 1);
        EXPECT_EQ(a->child(0)->object(), l.box->view()) << "its items are its child";
        EXPECT_GE(a->parent()->indexOfChild(a), 0);
    }

    PickItem(printers, QStringLiteral("Print to File (PDF)"));
    EXPECT_EQ(Items(papers), (QStringList{QStringLiteral("A4"), QStringLiteral("Letter")}));
    EXPECT_EQ(papers->currentText(), QStringLiteral("A4")) << "what a PDF is written on";
    EXPECT_EQ(w.choice().paper, QString()) << "a paper not picked stays the printer's own";
    PickItem(printers, QStringLiteral("Paper"));
    EXPECT_EQ(papers->currentText(), QStringLiteral("The printer's own paper"));

    PickItem(papers, QStringLiteral("Letter"));
    PickItem(printers, QStringLiteral("Print to File (PDF)"));
    EXPECT_EQ(papers->currentText(), QStringLiteral("Letter"));
    const PrinterOffer chosen = w.choice();
    EXPECT_TRUE(chosen.toFile);
    EXPECT_EQ(chosen.paper, QStringLiteral("Letter"));
}
