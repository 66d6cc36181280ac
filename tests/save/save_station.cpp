// One station process for the concurrency test. It builds the survey window offscreen over the
// station of its own XDG_DATA_HOME, walks one respondent to the comments page, prints "ready",
// waits for a line on standard input and then clicks the next control: the real save, at the
// moment the test chooses. It prints every box shown and exits 0 only when the thanks page
// follows and no box appeared.
#include "respondent.h"

#include "sondix/platform/application.h"

#include <QApplication>
#include <QFrame>
#include <QTest>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int boxes = 0;
    sondix::platform::setBoxRecorderForTests(
        [&boxes](const QString& kind, const QString&, const QString& text) {
            ++boxes;
            std::cerr << kind.toStdString() << ": " << text.toStdString() << std::endl;
        });
    try {
        sondix::station::TFrmEncuesta window;
        window.show();
        // The questionnaire pages are made when the respondent leaves the title page; the
        // driver reaches into them from the title page.
        if (!QTest::qWaitForWindowExposed(&window))
            return 2;
        window.completeDesign();
        sondix::test::Respondent respondent(window);
        const QString problem = respondent.walkToComments();
        if (!problem.isEmpty()) {
            std::cerr << problem.toStdString() << std::endl;
            return 2;
        }
        if (!respondent.type(QStringLiteral("Memo1"), QStringLiteral("al mismo tiempo")))
            return 2;
        std::cout << "ready" << std::endl;
        std::string go;
        if (!std::getline(std::cin, go))
            return 2;
        respondent.next();
        const QString page = respondent.visiblePage();
        std::cout << page.toStdString() << std::endl;
        return page == QStringLiteral("p20") && boxes == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 3;
    }
}
