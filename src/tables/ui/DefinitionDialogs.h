#pragma once
// The create/copy windows ("New / Copy Limitdefinition", "New / Copy
// Loss/Gain Components") and the delete windows ("Delete limitdefinition",
// "Delete Loss/Gain Components"): modeless, one instance each, acting at once.
#include "core/DataView.h"
#include "core/ui/DefinitionDialogs.h"
#include "tables/Definitions.h"

class NewDefinitionDialog : public DefinitionNewCopyDialog {
    Q_OBJECT
public:
    explicit NewDefinitionDialog(DefKind kind, QWidget* parent = nullptr);

    // Shows the views' lists and current rows.
    void Form_Paint();

    DefKind kind() const { return kind_; }
    DataView& destinations() { return data2_; }
    DataView& sources() { return data3_; }

private:
    DefKind kind_;
    DataView data2_;  // destinations
    DataView data3_;  // sources
};

class DeleteDefinitionDialog : public DefinitionDeleteDialog {
    Q_OBJECT
public:
    explicit DeleteDefinitionDialog(DefKind kind, QWidget* parent = nullptr);

    void Form_Paint() override;
    // The list read again from heads(), the text kept.
    void showList();

    DefKind kind() const { return kind_; }
    DataView& heads() { return data2_; }

private:
    DefKind kind_;
    DataView data2_;
};
