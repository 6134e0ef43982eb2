// The layout's own plan in "Plan du réseau" (Form3), looked for in the layout
// folder each time the window is shown, and the layout workbook opened for
// the user (openLayoutDrawing): its refusals, none of which starts LibreOffice.
#include <gtest/gtest.h>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <filesystem>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/Form3.h"
#include "app/windows/LayoutDrawing.h"
#include "base/qt/ProgramFolder.h"

namespace ferovia::test {
namespace {

namespace fs = std::filesystem;

// A picture of that size written by Qt in the format its name says.
void writePicture(const fs::path& file, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
}

// The window shown afresh, as the recording window's button shows it again.
void showAgain(Form3& window)
{
    window.hide();
    window.show();
}

QSize shownSize(Form3& window)
{
    return control<QLabel>(window, "Picture1")->pixmap().size();
}

TEST(LayoutPlan, TheLayoutsOwnPictureElseTheShippedOneWithHowToShowOnesOwn)
{
    ::unsetenv("FEROVIA_PROGRAM_DIR");
    TempWorkingDir dir;
    const QSize shipped = QImage(QString::fromStdString(findProgramFile("plan_reseau.png").string())).size();
    ASSERT_FALSE(shipped.isEmpty());
    const std::string folder = fs::current_path().string();

    Form3 window;
    window.show();
    QLabel* note = control<QLabel>(window, "Label1");
    EXPECT_EQ(shownSize(window), shipped);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(
        note->text().toStdString(),
        "Plan livré avec FEROVIA. Pour voir celui de votre réseau, placez une image «\u00A0plan_reseau.png\u00A0» "
        "ou «\u00A0plan_reseau.jpg\u00A0» dans le dossier du réseau «\u00A0" +
            folder + "\u00A0».");
    // The note stands above the picture box, which keeps its place.
    EXPECT_EQ(control<QLabel>(window, "Picture1")->geometry(), QRect(16, 40, 817, 281));
    EXPECT_LE(note->geometry().bottom(), 40);
    screenshot(window, "form3-shipped");

    // A picture added while the program runs is seen at the next showing,
    // PNG before JPEG before .jpeg.
    struct Case {
        const char* label;
        std::vector<std::pair<const char*, QSize>> pictures;
        QSize shown;
    };
    const Case cases[] = {
        {"PNG", {{"plan_reseau.png", {40, 20}}}, {40, 20}},
        {"JPEG", {{"plan_reseau.jpg", {30, 10}}}, {30, 10}},
        {".jpeg", {{"plan_reseau.jpeg", {24, 12}}}, {24, 12}},
        {"PNG first", {{"plan_reseau.jpg", {30, 10}}, {"plan_reseau.png", {40, 20}}}, {40, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* name : {"plan_reseau.png", "plan_reseau.jpg", "plan_reseau.jpeg"}) fs::remove(name);
        for (const auto& [name, size] : c.pictures) writePicture(name, size.width(), size.height());
        showAgain(window);
        EXPECT_EQ(shownSize(window), c.shown);
        EXPECT_FALSE(note->isVisible()) << note->text().toStdString();
    }
    screenshot(window, "form3-own");

    // Another layout opened: its folder is the one looked in.
    dir.write("autre/liste.txt", "");
    fs::current_path(dir.path() / "autre");
    showAgain(window);
    EXPECT_EQ(shownSize(window), shipped);
    EXPECT_NE(note->text().toStdString().find(fs::current_path().string()), std::string::npos);
}

TEST(LayoutPlan, AnOwnPictureThatCannotBeReadIsSaidAndTheShippedOneShown)
{
    ::unsetenv("FEROVIA_PROGRAM_DIR");
    TempWorkingDir dir;
    const QSize shipped = QImage(QString::fromStdString(findProgramFile("plan_reseau.png").string())).size();
    const std::string folder = fs::current_path().string();
    struct Case {
        const char* label;
        const char* name;
        std::function<void()> make;
        const char* why;
    };
    const Case cases[] = {
        {"corrupt PNG", "plan_reseau.png", [&] { dir.write("plan_reseau.png", "\x89PNG\r\n\x1a\nabîmé"); },
         "elle est abîmée ou n'est ni une image PNG ni une image JPEG"},
        {"text named .jpg", "plan_reseau.jpg", [&] { dir.write("plan_reseau.jpg", "pas une image"); },
         "elle est abîmée ou n'est ni une image PNG ni une image JPEG"},
        {"folder", "plan_reseau.png", [] { fs::create_directory("plan_reseau.png"); }, "c'est un dossier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* name : {"plan_reseau.png", "plan_reseau.jpg"}) fs::remove_all(name);
        c.make();
        Form3 window;
        window.show();
        EXPECT_EQ(shownSize(window), shipped);
        EXPECT_EQ(control<QLabel>(window, "Label1")->text().toStdString(),
                  std::string("L'image «\u00A0") + c.name + "\u00A0» du dossier du réseau «\u00A0" + folder +
                      "\u00A0» ne peut pas être montrée (" + c.why + ")\u00A0: voici le plan livré avec FEROVIA.");
    }
}

// Each refusal is told in a message box before LibreOffice is started: the
// program named by FEROVIA_SOFFICE does not exist, so no start could succeed.
TEST(LayoutDrawing, RefusalsAreToldWithoutStartingLibreOffice)
{
    ::unsetenv("FEROVIA_PROGRAM_DIR");
    TempWorkingDir dir;
    const fs::path office = dir.path() / "absent" / "soffice";
    ScopedEnv soffice("FEROVIA_SOFFICE", office.string());
    QWidget parent;
    auto refusal = [&parent] {
        EXPECT_FALSE(openLayoutDrawing(&parent));
        const QStringList messages = takeMessages(parent);
        return messages.size() == 1 ? messages[0].toStdString() : "(" + std::to_string(messages.size()) + " messages)";
    };
    auto missingFrom = [](const fs::path& folder) {
        return "Le plan du réseau «\u00A0dessin_réseau.xls\u00A0» est introuvable dans le dossier «\u00A0" +
               folder.string() +
               "\u00A0»\u00A0: FEROVIA ne crée pas ce classeur. Placez le vôtre dans ce dossier, sous ce nom.";
    };

    EXPECT_EQ(refusal(), missingFrom(fs::current_path()));

    fs::create_directory("dessin_réseau.xls");
    EXPECT_EQ(refusal(), "Le classeur «\u00A0" + (fs::current_path() / "dessin_réseau.xls").string() +
                             "\u00A0» ne peut pas être lu (c'est un dossier).");

    fs::remove("dessin_réseau.xls");
    dir.write("dessin_réseau.xls", "un classeur");
    EXPECT_EQ(refusal(), "LibreOffice Calc n'est pas installé\u00A0: son programme «\u00A0" + office.string() +
                             "\u00A0» est introuvable. Installez LibreOffice pour ouvrir le plan du réseau.");

    // FEROVIA_PROGRAM_DIR, when set, names the folder of the workbooks.
    ScopedEnv program("FEROVIA_PROGRAM_DIR", (dir.path() / "programme").string());
    EXPECT_EQ(refusal(), missingFrom(dir.path() / "programme"));
}

}  // namespace
}  // namespace ferovia::test
