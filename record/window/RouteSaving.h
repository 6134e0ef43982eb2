#pragma once
// Saving a route under a name the user types, as the route editor's "save as"
// and the recording window's "Enregistrer comme trajet…" do: the name is
// asked, a route of that name is replaced only once the user confirms it.
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "base/widgets/Questions.h"

class QWidget;

namespace ferovia {

class RouteModel;
enum class ExistingRoute;

// Writes the route as temp/<routeName>.txt, as RouteModel::saveAs does.
using RouteSaver = std::function<void(const std::string& routeName, ExistingRoute existing)>;

// The question that asks for the name, and the one that asks before a route
// is replaced (with the name in it).
QString routeNameQuestion();
QString replaceRouteQuestion(const QString& routeName);

// Asks a route name (offering initialName) and saves route through save. A
// route of that name that exists is replaced only when the user chooses
// "Remplacer". Gives the name saved, or none when the user cancelled either
// question (nothing written). Throws UserError, with nothing written, for an
// empty name, a name the loader refuses or a route with a fault.
std::optional<std::string> saveRouteAsAsked(QWidget* parent, const Questions& questions, const RouteModel& route,
                                            const QString& initialName, const RouteSaver& save);

}  // namespace ferovia
