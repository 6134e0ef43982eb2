#pragma once
// The questions a window asks and waits for: a name to type, a choice among a
// few buttons, a folder. A window takes them as a value, so that a test answers them in
// its place; dialogQuestions() asks the user in modal dialog boxes.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace ferovia {

// A folder asked for: one that exists, or the name of one to create.
enum class FolderUse { existing, toCreate };

struct Questions {
    // A line of text, offered with initial; none when the user cancels.
    std::function<std::optional<QString>(QWidget* parent, const QString& question, const QString& initial)> askText;
    // One of choices (button captions; the first is the default, the last
    // answers a box closed by its title bar): the index of the one chosen.
    std::function<int(QWidget* parent, const QString& question, const QStringList& choices)> choose;
    // A folder's absolute path; none when the user cancels.
    std::function<std::optional<QString>(QWidget* parent, const QString& question, FolderUse use)> askFolder;
};

// The questions in dialog boxes titled "FEROVIA" over parent.
Questions dialogQuestions();

}  // namespace ferovia
