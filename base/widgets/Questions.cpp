/*
 * Asks the three questions in modal Qt dialogs titled "FEROVIA". Each helper shows its box and
 * waits in the box's own event loop. A cancel becomes an empty optional, or the last choice when
 * choosing. dialogQuestions() packs the three helpers into a Questions value.
 */
#include "base/widgets/Questions.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace ferovia {

namespace {

std::optional<QString> askTextInDialog(QWidget* parent, const QString& question, const QString& initial)
{
    bool accepted = false;
    const QString text =
        QInputDialog::getText(parent, QStringLiteral("FEROVIA"), question, QLineEdit::Normal, initial, &accepted);
    // A cancelled dialog answers none even when the field holds text, while an accepted empty
    // field answers an empty string.
    if (!accepted) return std::nullopt;
    return text;
}

int chooseInDialog(QWidget* parent, const QString& question, const QStringList& choices)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("FEROVIA"), question, QMessageBox::NoButton, parent);
    std::vector<QPushButton*> buttons;
    for (const QString& choice : choices) buttons.push_back(box.addButton(choice, QMessageBox::ActionRole));
    // With no choices there is no button to make the default or the escape button, so -1 is
    // answered and no box is shown.
    if (buttons.empty()) return -1;
    box.setDefaultButton(buttons.front());
    // Pressing Escape, like closing the box by its title bar, then counts as clicking the last
    // choice.
    box.setEscapeButton(buttons.back());
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    }
    // Reached only when none of the listed buttons is the clicked one; it answers the last choice,
    // as for a closed box.
    return static_cast<int>(buttons.size()) - 1;
}

std::optional<QString> askFolderInDialog(QWidget* parent, const QString& question, FolderUse use)
{
    QFileDialog dialog(parent, question, QDir::homePath());
    if (use == FolderUse::existing) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        // A name typed in a folder chosen: the folder to create.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Créer"));
        dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Nom du dossier :"));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

}  // namespace

Questions dialogQuestions()
{
    return {askTextInDialog, chooseInDialog, askFolderInDialog};
}

}  // namespace ferovia
