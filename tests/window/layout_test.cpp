// The window as designed: its settings, the fixed controls in place, every page built from the
// questionnaire where its layout says, nothing clipped; and no window without the database.
#include "sondix/station/station_fonts.h"
#include "station_fixture.h"

#include "sondix/platform/database.h"
#include "sondix/platform/error.h"
#include "sondix/schema.h"
#include "sondix/station.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace sondix::test {
namespace {

using LayoutTest = StationTest;

// Builds the station's window through the fixture and compares it with its design: window
// settings, fixed controls, then every page against the questionnaire's layout data. Expected
// places for questions come from the same model the window is built from, while the fixed controls
// are listed here by hand. A further pass looks for clipped, misplaced or overlapping widgets
// whatever their position. The last tests use a fixture of their own and expect the window's
// constructor to throw when the database is missing or has another password.
TEST_F(LayoutTest, WindowSettings) {
    station::TFrmEncuesta& w = window();
    EXPECT_EQ(w.objectName(), "FrmEncuesta");
    EXPECT_EQ(w.windowTitle(), "FrmEncuesta");
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    // Equal minimum and maximum sizes are what fix the window at 800 x 600.
    EXPECT_EQ(w.minimumSize(), QSize(800, 600));
    EXPECT_EQ(w.maximumSize(), QSize(800, 600));
    EXPECT_EQ(w.geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
    EXPECT_EQ(w.font().pixelSize(), 11);
    EXPECT_EQ(w.font().family(), station::stationFontFamily());
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_EQ(find("Image2")->cursor().shape(), Qt::PointingHandCursor);
    auto* gauge = find<QProgressBar>("Pb");
    EXPECT_EQ(gauge->minimum(), 0);
    EXPECT_EQ(gauge->maximum(), 100);
    EXPECT_EQ(gauge->value(), 0);
    EXPECT_TRUE(gauge->isTextVisible());
    auto* memo = find<QPlainTextEdit>("Memo1");
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(memo->font().pixelSize(), 11);
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    EXPECT_TRUE(find("Memo2")->isHidden());
}

TEST_F(LayoutTest, FixedControlsStandWhereDesigned) {
    // geometry() is relative to a control's parent, so rectangles of controls with different
    // parents cannot be compared with each other.
    const QList<std::pair<const char*, QRect>> controls = {
        {"Image1", {0, 0, 800, 600}},      {"Image2", {623, 560, 169, 32}},
        {"Image87", {8, 548, 72, 48}},     {"Image18", {88, 548, 38, 48}},
        {"Label342", {178, 10, 399, 78}},  {"Image78", {192, 113, 407, 122}},
        {"Label305", {192, 241, 407, 13}}, {"Image85", {192, 426, 150, 100}},
        {"Image86", {525, 426, 80, 100}},  {"Panel1", {8, 8, 784, 546}},
        {"Label346", {116, 184, 525, 25}}, {"Pb", {116, 217, 526, 17}},
        {"Label336", {44, 157, 702, 58}},  {"BitBtn1", {328, 264, 137, 33}},
        {"Memo1", {21, 161, 753, 133}},    {"Memo3", {21, 331, 753, 133}},
    };
    for (const auto& [name, rect] : controls)
        EXPECT_EQ(find(name)->geometry(), rect) << name;
    for (const QString& page : allPages()) {
        // Panel1 is 546 high, as listed above, while the other pages are 535.
        if (page != "Panel1") {
            EXPECT_EQ(find(page)->size(), QSize(784, 535)) << page.toStdString();
        }
        auto* frame = find<QFrame>(page);
        EXPECT_EQ(frame->frameStyle(), QFrame::Panel | QFrame::Raised) << page.toStdString();
        EXPECT_FALSE(frame->autoFillBackground()) << page.toStdString();
    }
    EXPECT_EQ(find<QLabel>("Label342")->text(), "Encuesta de satisfacción del empleado");
    EXPECT_EQ(find<QLabel>("Label342")->font().pixelSize(), 32);
    EXPECT_EQ(find<QLabel>("Label305")->text(), "2013");
    EXPECT_EQ(find<QLabel>("Label346")->text(), "Guardando datos, por favor espera un momento...");
    EXPECT_EQ(find<QLabel>("Label336")->text(), "¡Gracias por su participación!");
    EXPECT_EQ(find<QPushButton>("BitBtn1")->text(), "Salir");
}

TEST_F(LayoutTest, EveryQuestionHasItsButtonsInItsOwnBox) {
    int radioQuestions = 0;
    for (const survey::Page& page : model().questionnaire().pages()) {
        QWidget* panel = find(page.name);
        // Running top of the next row on a scale page. Row heights depend on the text, so each
        // expected position is worked out from the box before it.
        int top = page.layout.firstRowTop;
        for (int i = 0; i < page.questions.size(); ++i) {
            const survey::Question& q = page.questions[i];
            const std::string key = q.key.toStdString();
            QWidget* box = find(q.boxName);
            ASSERT_NE(box, nullptr) << key;
            EXPECT_EQ(box->parentWidget(), panel) << key;
            // A comment question has no options, so only its box and that box's parent are
            // checked.
            if (q.kind == survey::QuestionKind::Comment)
                continue;
            ++radioQuestions;
            if (page.kind == survey::PageKind::Scale) {
                // Rows stacked from the first row's top, each as tall as its text needs.
                EXPECT_EQ(box->geometry().topLeft(), QPoint(page.layout.rowLeft, top)) << key;
                EXPECT_GE(box->height(), page.layout.minRowHeight) << key;
                // QRect's bottom() is the last row inside the box, hence the + 1. A box at y 100
                // that is 40 high has bottom() 139, so the next one is expected at 140 plus
                // rowGap.
                top = box->geometry().bottom() + 1 + page.layout.rowGap;
            } else if (page.kind == survey::PageKind::Service) {
                // Service rows have fixed tops and one height, taken from the layout by index, so
                // rowTops needs an entry for every question on the page.
                EXPECT_EQ(box->geometry(), QRect(page.layout.rowLeft, page.layout.rowTops[i],
                                                 page.layout.rowWidth, page.layout.rowHeight))
                    << key;
            } else {
                EXPECT_EQ(box->geometry(), q.box) << key;
            }
            for (const survey::Option& option : q.options) {
                const auto b = window().findChildren<QRadioButton*>(option.buttonName);
                // Exactly one button may carry the name, and the test stops otherwise because b[0]
                // is read next.
                ASSERT_EQ(b.size(), 1) << option.buttonName.toStdString();
                EXPECT_EQ(b[0]->parentWidget(), box) << option.buttonName.toStdString();
                EXPECT_EQ(b[0]->property("onClick").toString(), q.handlerName());
                EXPECT_EQ(b[0]->text(), option.caption);
                if (page.kind == survey::PageKind::Classification) {
                    // Only the position is skipped for an option that is not shown. Its button
                    // must still exist in the right box, with its handler and caption.
                    if (option.visible) {
                        EXPECT_EQ(b[0]->pos(), option.position) << option.buttonName.toStdString();
                    }
                } else {
                    // 17 x 17, in its column, vertically centred in the row.
                    EXPECT_EQ(b[0]->geometry(),
                              QRect(option.position.x(), (box->height() - 17) / 2, 17, 17))
                        << option.buttonName.toStdString();
                }
            }
        }
    }
    EXPECT_EQ(radioQuestions, 72);
    // 354 buttons in the whole window. The hidden shift option has one too, and any stray radio
    // button outside the questionnaire would raise the count.
    EXPECT_EQ(window().findChildren<QRadioButton*>().size(), 6 + 8 + 3 + 17 + 58 * 5 + 10 * 3);
}

// Every text stands whole inside its control, and every control inside its parent.
TEST_F(LayoutTest, NothingIsClippedOrOutsideItsPage) {
    for (const QString& pageName : allPages()) {
        QWidget* page = find(pageName);
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // isHidden() is true only for a widget that is itself hidden, not for one whose page
            // is not showing. That lets this test cover all the pages without stepping through
            // them.
            if (w->isHidden() || w->objectName() == "Memo2")
                continue;
            const std::string what = pageName.toStdString() + " " + w->metaObject()->className() +
                                     " '" + w->property("text").toString().toStdString() + "'";
            EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << what;
            if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
                // Wrapped text can lack height and unwrapped text can lack width, so each kind of
                // label is measured in the direction where it could be cut off.
                if (label->wordWrap()) {
                    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << what;
                } else {
                    EXPECT_GE(label->width(), label->sizeHint().width()) << what;
                }
            }
            if (auto* b = qobject_cast<QRadioButton*>(w); b && !b->text().isEmpty()) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << what;
            }
        }
        // Siblings of one page never overlap (row panels, group boxes, labels, faces).
        const QList<QWidget*> children = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Starting j at i + 1 looks at each pair once. Only direct children are compared, since a
        // nested widget always lies over its own parent.
        for (int i = 0; i < children.size(); ++i)
            for (int j = i + 1; j < children.size(); ++j) {
                if (children[i]->isHidden() || children[j]->isHidden())
                    continue;
                EXPECT_FALSE(children[i]->geometry().intersects(children[j]->geometry()))
                    << pageName.toStdString() << ": "
                    << children[i]->property("text").toString().toStdString() << " / "
                    << children[j]->property("text").toString().toStdString();
            }
    }
}

// ---- Without its database the station has no window. ----

enum class Broken { Missing, OtherPassword };

class NoDatabaseTest : public ::testing::TestWithParam<Broken> {};

TEST_P(NoDatabaseTest, WindowCreationFails) {
    TempDataHome home;
    // The folder is created in both cases, so the Missing case differs only in having no database
    // file in it.
    ASSERT_TRUE(QDir().mkpath(home.stationFolder()));
    if (GetParam() == Broken::OtherPassword)
        platform::createDatabase(kStationDatabasePath, QStringLiteral("abc123"),
                                 schema::freshDatabaseStatements());
    // The declaration is the whole test: constructing the window must throw, so no window object
    // ever exists here.
    EXPECT_THROW(station::TFrmEncuesta window, platform::Error);
}

// Runs the test once for each value; a value added to Broken is not tested until it is listed
// here.
INSTANTIATE_TEST_SUITE_P(Station, NoDatabaseTest,
                         ::testing::Values(Broken::Missing, Broken::OtherPassword));

} // namespace
} // namespace sondix::test
