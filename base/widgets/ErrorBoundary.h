#pragma once
// The one error boundary of the windows. Qt cannot carry an exception out of a
// slot or an event handler: one that leaves it ends the program. So every slot
// of a window that can throw runs its work through attempt(): whatever the
// work throws is told to the user in French and the program goes on.
//
// What the user reads: a UserError's own text; for any other exception, the
// operation that stopped (a feminine noun with its article, "L'action" unless
// the window names it: "L'exécution", "La commande"), then
// " s'est arrêtée sur une erreur inattendue : " and the exception's what();
// an exception that is no std::exception says it carries no description.
#include <QString>
#include <functional>
#include <utility>

class QWidget;

namespace ferovia {

inline const QString kUnnamedOperation = QStringLiteral("L'action");

// The text above for the exception being handled; call it only inside a catch
// block. Never throws.
QString currentErrorText(const QString& operation = kUnnamedOperation) noexcept;

// Runs work. If it throws, tell receives the text above, the exception goes no
// further and false is answered; otherwise true. An exception thrown by tell
// itself is dropped.
template <class Work>
bool attemptTelling(const std::function<void(const QString&)>& tell, const QString& operation, Work&& work) noexcept
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (...) {
        const QString text = currentErrorText(operation);
        try {
            tell(text);
        } catch (...) {
        }
        return false;
    }
}

// The same, told in a message box over window that does not block
// (showUserMessage).
bool attempt(QWidget* window, const QString& operation, const std::function<void()>& work) noexcept;
inline bool attempt(QWidget* window, const std::function<void()>& work) noexcept
{
    return attempt(window, kUnnamedOperation, work);
}

// A slot for connect() that runs work (which takes no argument; the signal's
// are dropped) through attempt() over window.
template <class Work>
auto guarded(QWidget* window, Work work)
{
    return [window, work = std::move(work)] { attempt(window, work); };
}

}  // namespace ferovia
