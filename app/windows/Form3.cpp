/*
 * Shows the layout plan picture in its own window. showPlan looks in the current folder for the
 * layout's own plan image and falls back to the plan found beside the program. A note above the
 * picture says why the shipped plan is shown, using the French reason that readPicture gives when
 * a file cannot be read. The constructor creates both labels before calling showPlan, which writes
 * to them.
 */
#include "app/windows/Form3.h"

#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <filesystem>
#include <system_error>

#include "base/FrenchText.h"
#include "base/RegularFile.h"
#include "base/qt/ProgramFolder.h"
#include "base/widgets/Twips.h"
#include "base/widgets/WindowFonts.h"

namespace ferovia {

namespace {

// Tried in this order. Only the first name that exists, or whose kind cannot be checked, is read.
constexpr const char* kOwnPlanNames[] = {"plan_reseau.png", "plan_reseau.jpg", "plan_reseau.jpeg"};
constexpr const char* kShippedPlan = "plan_reseau.png";

QString frenchText(const std::string& text)
{
    return QString::fromStdString(frenchSpacing(text));
}

// The picture at path, or a null one with why it could not be read.
QPixmap readPicture(const std::filesystem::path& path, std::string& why)
{
    std::error_code ec;
    const FileKind kind = fileKind(path, ec);
    if (kind != FileKind::regular) {
        why = ec ? "elle ne peut pas être lue" : notAFileWords(kind);
        return {};
    }
    QImageReader reader(QString::fromStdString(path.string()));
    const QImage image = reader.read();
    if (image.isNull()) {
        why = "elle est abîmée ou n'est ni une image PNG ni une image JPEG";
        return {};
    }
    return QPixmap::fromImage(image);
}

}  // namespace

Form3::Form3(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Plan du réseau"));
    resize(twipsSize(13200, 6330));
    useDesignFont(*this);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("Label1"));
    note_->setGeometry(twipsRect(240, 60, 12255, 495));
    note_->setWordWrap(true);
    note_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("Picture1"));
    picture_->setGeometry(twipsRect(240, 600, 12255, 4215));
    picture_->setFrameShape(QFrame::Box);
    picture_->setAlignment(Qt::AlignCenter);
    showPlan();
}

void Form3::showEvent(QShowEvent* event)
{
    // The plan is read again on every show, so an image placed in the folder, or a change of
    // layout folder, appears the next time the window opens.
    showPlan();
    QWidget::showEvent(event);
}

void Form3::showPlan()
{
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    QPixmap plan;
    std::string note;
    for (const char* name : kOwnPlanNames) {
        // A name is skipped only when it is surely missing. An error while checking counts as
        // present, so readPicture reports it in the note.
        if (fileKind(name, ec) == FileKind::missing && !ec) continue;
        std::string why;
        plan = readPicture(name, why);
        if (plan.isNull()) {
            note = "L'image " + guillemets(name) + " du dossier du réseau " + guillemets(folder) +
                   " ne peut pas être montrée (" + why + ") : voici le plan livré avec FEROVIA.";
        }
        // Stops at the first present file even if it failed to read. A broken "plan_reseau.png"
        // falls back to the shipped plan rather than trying "plan_reseau.jpg".
        break;
    }
    if (plan.isNull()) {
        // An empty note here means no own plan existed, so the note explains how to add one.
        if (note.empty()) {
            note =
                "Plan livré avec FEROVIA. Pour voir celui de votre réseau, placez une image « plan_reseau.png » "
                "ou « plan_reseau.jpg » dans le dossier du réseau " +
                guillemets(folder) + ".";
        }
        const std::filesystem::path shipped = findProgramFile(kShippedPlan);
        std::string why;
        // When the shipped file is not found or cannot be read, the plan stays null and why is
        // dropped.
        if (!shipped.empty()) plan = readPicture(shipped, why);
    }
    note_->setText(frenchText(note));
    note_->setToolTip(note_->text());  // whole, should a long folder name need a third line
    note_->setVisible(!note.empty());
    if (plan.isNull()) {
        picture_->setPixmap(QPixmap());
        picture_->setScaledContents(false);
        picture_->setText(QStringLiteral("Le plan du réseau « plan_reseau.png » est introuvable à côté du programme."));
    } else {
        picture_->setPixmap(plan);
        // Scaled contents stretch the picture to the label's box.
        picture_->setScaledContents(true);
    }
}

}  // namespace ferovia
