// The application's title, its boxes and the guarded running of handlers.
#include "sondix/platform/application.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace sondix::platform {
namespace {

// Checks how the application names itself, how it turns an exception from a handler into a box,
// and what a real message box looks like. The handler tests install a recorder that receives each
// box as kind, title and text, and remove it afterwards. The last test runs without that fixture,
// because it needs a box on screen to read and close.
TEST(ApplicationTitle, IsTheFileNameUpToItsFirstDotWithTheRestInLowerCase) {
    // Both kinds of slash end the folder part, and a dot in a folder name, as in "a.b", does not
    // count. The first letter keeps its case: "SONDIX.EXE" gives "Sondix", but "sondix.tar.gz"
    // stays "sondix".
    const QList<std::pair<QString, QString>> cases = {
        {"C:\\VEXA_Encuesta\\Sondix.exe", "Sondix"},
        {"/opt/kit/SondixInstall.exe", "Sondixinstall"},
        {"SONDIX.EXE", "Sondix"},
        {"c:\\a.b\\sondix.tar.gz", "sondix"},
        {"/usr/bin/noext", "noext"},
        {"", ""},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(applicationTitleFor(path), title) << path.toStdString();
}

class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setBoxRecorderForTests(
            [this](const QString& kind, const QString& title, const QString& text) {
                boxes.append({kind, title, text});
            });
    }
    // The recorder holds this fixture's address, so it has to be cleared before the fixture is
    // destroyed.
    void TearDown() override { setBoxRecorderForTests({}); }
    QList<QStringList> boxes;
};

TEST_F(HandlerTest, ErrorLeavingHandlerIsShownAndTheHandlerStops) {
    bool after = false;
    runHandler([&] {
        throw std::runtime_error("Disk full");
        after = true;
    });
    EXPECT_FALSE(after);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringList({"error", applicationTitle(), "Disk full"}));

    runHandler([&] { after = true; });
    EXPECT_TRUE(after);
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(HandlerTest, BoxesCarryTheirKindAndTheApplicationTitle) {
    showMessage("uno");
    showFatalErrorBox("dos");
    EXPECT_EQ(boxes, QList<QStringList>({{"message", applicationTitle(), "uno"},
                                         {"fatal", applicationTitle(), "dos"}}));
}

// A real box, as a respondent meets it: found once it is up, read, and closed with its button by
// the keyboard.
TEST(MessageBox, ShowsItsTextWithQtsSpanishButtonAndPlacesItselfOnTop) {
    const QString text =
        QStringLiteral("Faltan respuestas, por favor contesta todas las opciones, gracias!");
    QStringList seen;
    QTimer poll;
    int tries = 1000;
    // showMessage() blocks until its box is closed, so the timer is set up beforehand and fires
    // while the box is open.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<QMessageBox*>(widget); shown && shown->isVisible())
                box = shown;
        }
        if (!box) {
            if (--tries == 0)
                poll.stop(); // the box never came: the test fails below, showMessage hangs
            return;
        }
        // Stopped before the key press, so that no later tick reads or presses the box again.
        poll.stop();
        seen = {box->text(), box->windowTitle(), box->button(QMessageBox::Ok)->text(),
                box->windowFlags().testFlag(Qt::X11BypassWindowManagerHint) ? "bypass" : "",
                box->width() > 200 ? "sized" : QString::number(box->width())};
        QTest::keyClick(box->button(QMessageBox::Ok), Qt::Key_Space);
    });
    poll.start(10);
    showMessage(text);
    EXPECT_EQ(seen, QStringList({text, applicationTitle(), "Aceptar", "bypass", "sized"}));
}

} // namespace
} // namespace sondix::platform
