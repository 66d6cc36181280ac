// The installer window as designed: caption, client area, controls, font, focus and tab order.
#include "principal.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// findChild matches both type and object name, so a control of another class also gives null. The
// EXPECT reports it but does not stop the test, so callers must assert the pointer before they use
// it.
template <typename T> T* child(const QWidget& form, const char* name) {
    T* widget = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

TEST(PrincipalDesign, WindowAndControlsAsDesigned) {
    TFrmPrincipal form;
    EXPECT_EQ(form.objectName(), QStringLiteral("FrmPrincipal"));
    // The meta-object gives this name only if the class declares Q_OBJECT. Without it the name of
    // the base class would come back.
    EXPECT_STREQ(form.metaObject()->className(), "TFrmPrincipal");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Instalación VEXA Encuesta"));
    EXPECT_EQ(form.size(), QSize(328, 180));
    // A window of fixed size has equal minimum and maximum sizes.
    EXPECT_NE(form.minimumSize(), form.maximumSize()) << "the window is resizable";
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.backgroundRole(), QPalette::Button);
    EXPECT_EQ(form.font().pixelSize(), 11);
    // The family is checked only where Wine's Tahoma file is installed, since elsewhere the font
    // may be replaced by another.
    if (QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"))) {
        EXPECT_EQ(form.font().family(), QStringLiteral("Tahoma"));
    }

    auto* label = child<QLabel>(form, "Label1");
    auto* edit = child<QLineEdit>(form, "Edit1");
    auto* button = child<QPushButton>(form, "BitBtn1");
    ASSERT_TRUE(label && edit && button);
    EXPECT_EQ(label->geometry(), QRect(112, 32, 60, 13));
    EXPECT_EQ(label->text(), QStringLiteral("Maquina No."));
    EXPECT_EQ(edit->geometry(), QRect(112, 51, 121, 21));
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(button->geometry(), QRect(112, 78, 121, 59));
    EXPECT_EQ(button->text(), QStringLiteral("Instalar"));
    EXPECT_TRUE(button->icon().isNull());

    EXPECT_FALSE(form.cnn.isOpen()) << "the connection waits for the install";
}

// Length is judged at the click, which answers with a box. A limit in the field would cut the text
// silently and install a different number.
TEST(PrincipalDesign, MachineNumberHasNoLengthLimit) {
    TFrmPrincipal form;
    auto* edit = child<QLineEdit>(form, "Edit1");
    ASSERT_TRUE(edit);
    const QString longNumber(40000, QLatin1Char('9')); // past QLineEdit's default 32767
    edit->setText(longNumber);
    EXPECT_EQ(edit->text(), longNumber);
}

TEST(PrincipalDesign, FocusStartsOnEdit1AndTabMovesToBitBtn1) {
    TFrmPrincipal form;
    form.show();
    form.activateWindow();
    // Without an active window focusWidget() would be null, so the test waits for activation
    // before it looks at the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* edit = child<QLineEdit>(form, "Edit1");
    auto* button = child<QPushButton>(form, "BitBtn1");
    ASSERT_TRUE(edit && button);
    EXPECT_EQ(QApplication::focusWidget(), edit);

    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button);
    // The second Tab wraps around to the edit, which shows that these two controls make up the
    // whole tab chain.
    QTest::keyClick(button, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), edit) << "the label takes no focus";
}

} // namespace
