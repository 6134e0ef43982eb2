/*
 * Edits one itinerary in a window: a spin box picks the number, a line edit gives its catalog
 * name, and four combo boxes pick each train's route among the route names of temp/. A change of
 * number, or the program showing the window, calls showItinerary, which rereads the catalog into
 * catalog_ and the itinerary file, then refills the lists through fillRouteChoices. save reads the
 * lists back and refuses gaps. It then decides whether the catalog name must be written, passes
 * everything to saveItinerary and shows the itinerary again from its files.
 */
#include "app/editors/ItineraryEditor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>

#include "base/DataFiles.h"
#include "base/Errors.h"
#include "base/widgets/ErrorBoundary.h"
#include "base/widgets/Messages.h"
#include "base/widgets/WindowFonts.h"
#include "run/ItineraryFiles.h"
#include "run/RouteFiles.h"

namespace ferovia {

namespace {

// First item of each route list. Its data is an invalid QVariant, which save reads as a train with
// no route.
const QString kNoRoute = QStringLiteral("(aucun)");
// The route lists' width, in characters.
constexpr int kRouteChoiceCharacters = 32;

// Placeholder of the name field, and the name save writes when the catalog has no entry for the
// number; 3 gives "Itinéraire 3".
QString defaultItineraryName(int number)
{
    return QStringLiteral("Itinéraire %1").arg(number);
}

}  // namespace

// Qt::Window makes it a window of its own even when it has a parent.
ItineraryEditor::ItineraryEditor(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ItineraryEditor"));
    setWindowTitle(QStringLiteral("Éditeur d'itinéraires"));
    useDesignFont(*this);
    buildControls();
}

void ItineraryEditor::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    number_ = new QSpinBox(this);
    number_->setObjectName(QStringLiteral("ItineraryNumber"));
    number_->setRange(kFirstItinerary, kLastItinerary);
    form->addRow(QStringLiteral("Itinéraire numéro :"), number_);

    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("ItineraryName"));
    name_->setMinimumWidth(280);
    form->addRow(QStringLiteral("Nom dans le catalogue (%1) :").arg(QString::fromUtf8(kCatalogFile)), name_);

    // One combo box per train slot of routes_; box k is named Route(k+1) and labelled as train
    // k+1.
    for (std::size_t k = 0; k < routes_.size(); ++k) {
        routes_[k] = new QComboBox(this);
        routes_[k]->setObjectName(QStringLiteral("Route%1").arg(k + 1));
        // A width of its own, not the longest name's: the window keeps one
        // layout whatever the routes of temp/ (the list shows names whole).
        routes_[k]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        routes_[k]->setMinimumContentsLength(kRouteChoiceCharacters);
        form->addRow(QStringLiteral("Trajet du train %1 :").arg(k + 1), routes_[k]);
    }

    auto* buttons = new QHBoxLayout;
    auto* saveButton = new QPushButton(QStringLiteral("Enregistrer"), this);
    saveButton->setObjectName(QStringLiteral("SaveItinerary"));
    buttons->addWidget(saveButton);
    buttons->addStretch();
    layout->addLayout(buttons);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("ItineraryStatus"));
    status_->setWordWrap(true);
    layout->addWidget(status_);
    layout->addStretch();

    // Each number change reloads that itinerary from its files, so anything typed but not saved
    // for the previous number is dropped.
    connect(number_, &QSpinBox::valueChanged, this, guarded(this, [this] { showItinerary(number_->value()); }));
    connect(saveButton, &QPushButton::clicked, this, guarded(this, [this] { save(); }));
}

void ItineraryEditor::showEvent(QShowEvent* event)
{
    // Only shows asked by the program reload; a spontaneous show from the window system, such as
    // restoring a minimised window, keeps what was typed.
    if (!event->spontaneous()) attempt(this, [this] { showItinerary(number_->value()); });
    QWidget::showEvent(event);
}

// Rebuilds every list as (aucun) followed by temp/'s route names, each item's data being its name.
// List k then selects chosen[k], or stays on (aucun), its first item after the clear, when chosen
// has no entry k.
void ItineraryEditor::fillRouteChoices(const std::vector<std::string>& chosen)
{
    std::vector<std::string> names;
    try {
        // When temp/ cannot be listed, names stays empty: each list offers only (aucun), plus the
        // route the file names.
        names = routeNamesInTemp();
    } catch (const UserError&) {
        // No folder temp yet: nothing to choose.
    }
    for (std::size_t k = 0; k < routes_.size(); ++k) {
        QComboBox* box = routes_[k];
        box->clear();
        box->addItem(kNoRoute, QVariant());
        for (const std::string& name : names) box->addItem(QString::fromStdString(name), QString::fromStdString(name));
        if (k >= chosen.size()) continue;
        const QString name = QString::fromStdString(chosen[k]);
        // A route the file names but temp/ lacks is kept, so that it shows.
        if (box->findData(name) < 0) box->addItem(name, name);
        box->setCurrentIndex(box->findData(name));
    }
}

void ItineraryEditor::showItinerary(int number)
{
    // Setting the spin box emits valueChanged, whose handler calls back with the matching number,
    // so the loading below runs once.
    if (number_->value() != number) {
        // valueChanged shows it.
        number_->setValue(number);
        return;
    }
    // Cleared first so that a catalog that fails to read leaves no names from the previous showing
    // behind.
    catalog_.clear();
    std::vector<std::string> chosen;
    QStringList problems;
    try {
        catalog_ = readItineraryCatalogIfAny();
    } catch (const UserError& e) {
        problems << QString::fromStdString(e.what());
    }
    const std::string fileName = itineraryFileName(number);
    std::error_code ec;
    // With ec, exists does not throw; an error reads as no file.
    const bool exists = std::filesystem::exists(fileName, ec);
    if (exists) {
        try {
            // A file that fails to read leaves chosen empty, so every list shows (aucun) and the
            // error goes to the status.
            chosen = readItineraryFile(fileName);
        } catch (const UserError& e) {
            problems << QString::fromStdString(e.what());
        }
    }
    // Catalog entry k-1 holds itinerary k: itinerary 1 reads catalog_[0]. A number past the
    // catalog's end leaves the field empty, with the default name as placeholder.
    const std::size_t entry = static_cast<std::size_t>(number - 1);
    name_->setText(entry < catalog_.size() ? QString::fromStdString(catalog_[entry]) : QString());
    name_->setPlaceholderText(defaultItineraryName(number));
    fillRouteChoices(chosen);

    QString state = exists
                        ? QStringLiteral("Itinéraire %1 : fichier « %2 ».")
                        : QStringLiteral("L'itinéraire %1 n'a pas encore de fichier « %2 » : choisissez ses trajets.");
    state = state.arg(number).arg(QString::fromStdString(fileName));
    if (!problems.isEmpty()) state += QStringLiteral("\n") + problems.join(QStringLiteral("\n"));
    status_->setText(state);
}

void ItineraryEditor::save()
{
    // Routes must be chosen from train 1 on without a gap. Routes for trains 1 and 3 but not 2
    // throw at train 3, naming train 2, before anything is written; empty lists after the last
    // route just end the itinerary.
    const int number = number_->value();
    std::vector<std::string> chosen;
    int firstEmpty = 0;
    for (std::size_t k = 0; k < routes_.size(); ++k) {
        const QVariant route = routes_[k]->currentData();
        const int train = static_cast<int>(k) + 1;
        if (!route.isValid()) {
            if (firstEmpty == 0) firstEmpty = train;
            continue;
        }
        if (firstEmpty != 0) {
            throw UserError("Le train " + std::to_string(firstEmpty) + " n'a pas de trajet alors que le train " +
                            std::to_string(train) +
                            " en a un : le trajet k conduit le train k, choisissez-les à la suite.");
        }
        chosen.push_back(route.toString().toStdString());
    }

    // The catalog is written only for a new name; an itinerary past its end
    // gets a name all the same, or the main window could not offer it.
    std::string name = name_->text().trimmed().toStdString();
    const std::size_t entry = static_cast<std::size_t>(number - 1);
    // A blank field beyond the catalog's end takes the default name. A blank field within the
    // catalog writes nothing, leaving that entry as it is.
    if (name.empty() && entry >= catalog_.size()) name = defaultItineraryName(number).toStdString();
    std::optional<std::string> catalogName;
    // The name goes to the catalog only when it differs: catalog entry "A" with field "A" writes
    // none, while field "B" writes "B".
    if (!name.empty() && (entry >= catalog_.size() || catalog_[entry] != name)) catalogName = name;

    saveItinerary(number, chosen, catalogName);
    // Rereading shows what the files now hold and refreshes catalog_; the text set just after
    // replaces the status that showItinerary leaves.
    showItinerary(number);
    status_->setText(
        QStringLiteral("Itinéraire %1 enregistré dans « %2 »%3.")
            .arg(number)
            .arg(QString::fromStdString(itineraryFileName(number)))
            .arg(catalogName ? QStringLiteral(" et « %1 »").arg(QString::fromUtf8(kCatalogFile)) : QString()));
}

}  // namespace ferovia
