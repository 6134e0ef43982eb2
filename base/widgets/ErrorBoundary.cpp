/*
 * Renders the exception being handled as the user's French message, and binds the windows' error
 * boundary to a message box.
 */
#include "base/widgets/ErrorBoundary.h"

#include <exception>

#include "base/Errors.h"
#include "base/widgets/Messages.h"

namespace ferovia {

QString currentErrorText(const QString& operation) noexcept
{
    try {
        // Rethrows the exception in flight so that the catch clauses below sort it by type; with
        // no exception in flight this would call std::terminate.
        throw;
    } catch (const UserError& e) {
        return QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        return operation + QStringLiteral(" s'est arrêtée sur une erreur inattendue\u00A0: ") +
               QString::fromUtf8(e.what());
    } catch (...) {
        return operation + QStringLiteral(" s'est arrêtée sur une erreur inattendue, sans description.");
    }
}

bool attempt(QWidget* window, const QString& operation, const std::function<void()>& work) noexcept
{
    return attemptTelling([window](const QString& text) { showUserMessage(window, text); }, operation, work);
}

}  // namespace ferovia
