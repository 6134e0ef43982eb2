/*
 * Asks the user for a route name through Questions and passes the actual write to the caller's
 * RouteSaver, together with an ExistingRoute choice. The typed name is trimmed and turned into a
 * path before anything else, so a refused name throws before any question about replacing. A route
 * whose loads() fails goes straight to the saver with refuse, so the model's own refusal reaches
 * the user. Otherwise an existing file must be confirmed with the first choice before replace is
 * passed.
 */
#include "record/window/RouteSaving.h"

#include <filesystem>

#include "base/Errors.h"
#include "run/RouteFiles.h"
#include "run/RouteModel.h"

namespace ferovia {

QString routeNameQuestion()
{
    return QStringLiteral("Nom du trajet (il sera enregistré dans le dossier « temp ») :");
}

QString replaceRouteQuestion(const QString& routeName)
{
    return QStringLiteral("Le trajet « %1 » existe déjà. Le remplacer ?").arg(routeName);
}

std::optional<std::string> saveRouteAsAsked(QWidget* parent, const Questions& questions, const RouteModel& route,
                                            const QString& initialName, const RouteSaver& save)
{
    const std::optional<QString> typed = questions.askText(parent, routeNameQuestion(), initialName);
    if (!typed) return std::nullopt;
    // Trimming turns "  Gare  " into "Gare", and a name of spaces only into an empty one that is
    // refused on the next line.
    const std::string name = typed->trimmed().toStdString();
    if (name.empty()) throw UserError("Donnez un nom au trajet : rien n'a été enregistré.");
    // Refused names and faulty routes are told before anything else is
    // asked: saving a faulty route throws the model's refusal, and writes
    // nothing whether the route exists or not.
    const std::filesystem::path path = writableRouteFilePath(name);
    if (!route.loads()) {
        save(name, ExistingRoute::refuse);
        return name;
    }
    ExistingRoute existing = ExistingRoute::refuse;
    std::error_code ec;
    // With an error_code, a failure while checking counts as no file: no question is asked and
    // refuse is passed, leaving the saver to decide.
    if (std::filesystem::exists(path, ec)) {
        const int answer = questions.choose(parent, replaceRouteQuestion(QString::fromStdString(name)),
                                            {QStringLiteral("Remplacer"), QStringLiteral("Annuler")});
        // Only index 0, "Remplacer", goes on; any other answer returns no name and nothing is
        // written.
        if (answer != 0) return std::nullopt;
        existing = ExistingRoute::replace;
    }
    save(name, existing);
    return name;
}

}  // namespace ferovia
