#include "app/windows/Form3.h"

#include <QLabel>
#include <QPixmap>

#include "base/qt/ProgramFolder.h"
#include "base/widgets/Twips.h"
#include "base/widgets/WindowFonts.h"

namespace ferovia {

Form3::Form3(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Plan du réseau"));
    resize(twipsSize(13200, 6330));
    useDesignFont(*this);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setGeometry(twipsRect(240, 600, 12255, 4215));
    picture->setFrameShape(QFrame::Box);
    picture->setAlignment(Qt::AlignCenter);
    const std::filesystem::path file = findProgramFile("plan_reseau.png");
    QPixmap plan;
    if (!file.empty()) plan.load(QString::fromStdString(file.string()));
    if (plan.isNull()) {
        picture->setText(QStringLiteral("Le plan du réseau « plan_reseau.png » est introuvable à côté du programme."));
    } else {
        picture->setPixmap(plan);
        picture->setScaledContents(true);
    }
}

}  // namespace ferovia
