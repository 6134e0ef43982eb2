#pragma once
// How the windows choose the layout they work in: open a layout folder, create
// a new empty one, or create one as a copy of the demo; on the first start
// (no layout remembered) a dialog offers the three, and the "Réseau" menu
// offers them again with the recent layouts. The folder is asked through
// Questions (a test answers in the user's place).
#include <QDialog>
#include <filesystem>
#include <optional>

#include "base/widgets/Questions.h"

namespace ferovia {

enum class LayoutChoice { open, newEmpty, newFromDemo };

// Asks the folder for choice, creates the layout when it is a new one, makes
// it the current folder and remembers it. None when the user gave up (nothing
// changed). Throws UserError when the folder cannot be created or entered;
// the current folder is then the one before. A layout entered but that could
// not be remembered is kept, the failure told in a message over parent.
std::optional<std::filesystem::path> takeLayout(QWidget* parent, const Questions& questions, LayoutChoice choice);

// Makes folder, a remembered layout, the current folder and puts it first in
// the list. Throws UserError when it cannot be entered.
void takeRememberedLayout(QWidget* parent, const std::filesystem::path& folder);

// The first start's dialog, "PremierDemarrage": a welcome line, one button per
// choice ("OuvrirReseau", "NouveauReseau", "NouveauReseauDemo") and
// "Quitter". Accepted once a layout is entered (chosenLayout()); a choice that
// fails says why and the dialog stays.
class FirstStartDialog : public QDialog {
public:
    explicit FirstStartDialog(Questions questions, QWidget* parent = nullptr);
    std::optional<std::filesystem::path> chosenLayout() const { return chosen_; }

private:
    void choose(LayoutChoice choice);

    Questions questions_;
    std::optional<std::filesystem::path> chosen_;
};

// The layout the windows start in: folderGiven (the command line's -C, the
// current folder already) when not null, else the most recent layout
// remembered, else the first start's dialog. None when the user quits there.
std::optional<std::filesystem::path> startLayout(const char* folderGiven, const Questions& questions);

}  // namespace ferovia
