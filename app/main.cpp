#include <QApplication>

#include "app/CommandLine.h"
#include "app/EscapeFilter.h"
#include "app/Form1.h"

int main(int argc, char** argv)
{
    int status = ferovia::runCommandLine(argc, argv);
    if (status >= 0) return status;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ferovia"));
    ferovia::EscapeLatch escape;
    ferovia::EscapeFilter escapeFilter(escape);
    app.installEventFilter(&escapeFilter);

    ferovia::Form1 form1;
    form1.show();
    return app.exec();
}
