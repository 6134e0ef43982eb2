/*
 * Implements the layout choice. takeLayout asks for a folder through Questions, checks or creates
 * it, then enters it and remembers it, in that order, so a folder that fails to be created or
 * entered is never remembered. takeRememberedLayout does the last two steps for a folder from the
 * list. startLayout tries, in turn, the folder given on the command line, each remembered layout
 * and then FirstStartDialog. The dialog keeps the result in chosen_ and accepts only once
 * takeLayout has returned a folder.
 */
#include "app/windows/LayoutChoice.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/windows/LayoutFolders.h"
#include "base/Errors.h"
#include "base/widgets/ErrorBoundary.h"
#include "base/widgets/Messages.h"
#include "base/widgets/WindowFonts.h"

namespace ferovia {

namespace fs = std::filesystem;

namespace {

QString shown(const fs::path& folder)
{
    return QString::fromStdString(folder.string());
}

void rememberTelling(QWidget* parent, const fs::path& folder)
{
    // Remembering runs inside attempt, so a failure to record the layout is told over parent
    // without undoing the layout already entered.
    attempt(parent, [&] { rememberLayout(folder); });
}

// "Ouvrir" on a folder that holds no layout file: asked, so that a home
// folder does not fill with a layout's files by a slip.
bool openAnyway(QWidget* parent, const Questions& questions, const fs::path& folder)
{
    // A folder with recognisable layout files opens without a question.
    if (looksLikeLayout(folder)) return true;
    const QString question =
        QStringLiteral(
            "Le dossier « %1 » ne contient aucun fichier de réseau (liste.txt, f1.txt, config.txt, "
            "trajet01.txt, temp…). FEROVIA y écrira ceux du réseau. L'ouvrir quand même ?")
            .arg(shown(folder));
    // Only the first answer, "Ouvrir", opens the folder; any other index cancels.
    return questions.choose(parent, question, {QStringLiteral("Ouvrir"), QStringLiteral("Annuler")}) == 0;
}

}  // namespace

std::optional<fs::path> takeLayout(QWidget* parent, const Questions& questions, LayoutChoice choice)
{
    const QString question = choice == LayoutChoice::open ? QStringLiteral("Ouvrir un réseau : son dossier")
                             : choice == LayoutChoice::newEmpty
                                 ? QStringLiteral("Nouveau réseau vide : le dossier à créer")
                                 : QStringLiteral("Nouveau réseau d'après la démo : le dossier à créer");
    const std::optional<QString> answer =
        questions.askFolder(parent, question, choice == LayoutChoice::open ? FolderUse::existing : FolderUse::toCreate);
    // Cancelling or giving an empty answer changes nothing.
    if (!answer || answer->isEmpty()) return std::nullopt;
    std::error_code ec;
    // The answer is made absolute and normalised: "a/../b" answered while in /home/u becomes
    // /home/u/b, the form that is entered and remembered.
    const fs::path folder = fs::absolute(fs::path(answer->toStdString()), ec).lexically_normal();
    switch (choice) {
        case LayoutChoice::open:
            // With an error code, is_directory returns false instead of throwing, so a path that
            // cannot be checked is told as not found.
            if (!fs::is_directory(folder, ec)) {
                throw UserError("Le dossier « " + folder.string() + " » est introuvable.");
            }
            if (!openAnyway(parent, questions, folder)) return std::nullopt;
            break;
        case LayoutChoice::newEmpty:
            // If creating throws here or below, enterLayout is never reached and the current
            // folder stays as it was.
            createEmptyLayout(folder);
            break;
        case LayoutChoice::newFromDemo:
            createLayoutFromDemo(folder);
            break;
    }
    enterLayout(folder);
    rememberTelling(parent, folder);
    return folder;
}

void takeRememberedLayout(QWidget* parent, const fs::path& folder)
{
    enterLayout(folder);
    rememberTelling(parent, folder);
}

FirstStartDialog::FirstStartDialog(Questions questions, QWidget* parent)
    : QDialog(parent), questions_(std::move(questions))
{
    setObjectName(QStringLiteral("PremierDemarrage"));
    setWindowTitle(QStringLiteral("FEROVIA : choisir un réseau"));
    useDesignFont(*this);
    auto* layout = new QVBoxLayout(this);
    auto* welcome = new QLabel(
        QStringLiteral("<b>Bienvenue dans FEROVIA.</b><br><br>Un réseau est un dossier qui garde tous ses "
                       "fichiers : itinéraires, trajets, réglages, sons, classeurs et plan. FEROVIA rouvrira "
                       "celui que vous choisissez à chaque démarrage ; le menu « Réseau » en change."),
        this);
    welcome->setObjectName(QStringLiteral("Bienvenue"));
    welcome->setWordWrap(true);
    layout->addWidget(welcome);
    layout->addSpacing(8);

    struct Offer {
        const char* name;
        const char* caption;
        const char* detail;
        LayoutChoice choice;
    };
    const Offer offers[] = {
        {"NouveauReseauDemo", "Nouveau réseau d'après la démo…",
         "Une copie de la démo : deux itinéraires, trois trajets, des sons, à essayer sur la centrale simulée puis "
         "à adapter.",
         LayoutChoice::newFromDemo},
        {"NouveauReseau", "Nouveau réseau vide…", "Un dossier neuf, avec ses dossiers temp et sound.",
         LayoutChoice::newEmpty},
        {"OuvrirReseau", "Ouvrir un réseau…",
         "Le dossier d'un réseau existant, fait ici ou apporté d'un autre PC (même sous Windows).", LayoutChoice::open},
    };
    for (const Offer& offer : offers) {
        auto* button = new QPushButton(QString::fromUtf8(offer.caption), this);
        button->setObjectName(QString::fromUtf8(offer.name));
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        auto* detail = new QLabel(QString::fromUtf8(offer.detail), this);
        detail->setWordWrap(true);
        detail->setIndent(16);
        layout->addWidget(button);
        layout->addWidget(detail);
        connect(button, &QPushButton::clicked, this, [this, choice = offer.choice] { choose(choice); });
    }
    layout->addSpacing(8);
    auto* quit = new QPushButton(QStringLiteral("Quitter"), this);
    quit->setObjectName(QStringLiteral("Quitter"));
    layout->addWidget(quit, 0, Qt::AlignRight);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(520);
}

void FirstStartDialog::choose(LayoutChoice choice)
{
    attempt(this, [&] {
        // A cancelled question returns none and the dialog stays open. A thrown error is caught by
        // attempt, and the dialog stays open then too.
        chosen_ = ferovia::takeLayout(this, questions_, choice);
        if (chosen_) accept();
    });
}

std::optional<fs::path> startLayout(const char* folderGiven, const Questions& questions)
{
    std::error_code ec;
    if (folderGiven) {
        // With a folder given, the current folder is already that layout, so it is only
        // remembered, not entered; only whether folderGiven is null is checked.
        const fs::path folder = fs::current_path(ec);
        rememberTelling(nullptr, folder);
        return folder;
    }
    for (const fs::path& folder : rememberedLayouts()) {
        // A remembered layout that can no longer be entered fails inside attempt and is told, and
        // the next one is tried. The first that enters is returned.
        if (attempt(nullptr, [&] { takeRememberedLayout(nullptr, folder); })) return folder;
    }
    FirstStartDialog dialog(questions);
    // "Quitter", or closing the dialog, gives none.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.chosenLayout();
}

}  // namespace ferovia
