// The idle notice in the window: a page that only asks to be read waits out its reading time
// before the idle time counts, and every line of the notice fits it.
#include "station_fixture.h"

#include <QLabel>
#include <QTest>

namespace sondix::test {
namespace {

class IdleNoticeTest : public StationTest {
protected:
    IdleNoticeTest() { settings_.idleSeconds = 1; }
    bool noticeShown() {
        const QWidget* notice = window().findChild<QWidget*>(QStringLiteral("AvisoInactividad"));
        return notice && notice->isVisible();
    }
};

TEST_F(IdleNoticeTest, WaitsOutTheInformationPagesReadingTimeAndFitsItsText) {
    next();
    ASSERT_EQ(visiblePage(), QStringLiteral("P1"));
    // 169 words at 100 a minute: 102 s before the second of idle time starts.
    QTest::qWait(3000);
    EXPECT_FALSE(noticeShown()) << "the notice counts on a page that only asks to be read";

    next();
    ASSERT_EQ(visiblePage(), QStringLiteral("P2"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return noticeShown(); }, 20000));
    const auto* notice = window().findChild<QWidget*>(QStringLiteral("AvisoInactividad"));
    const QList<QLabel*> labels = notice->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return labels[0]->height() > 0; }, 2000)) << "never laid out";
    for (const QLabel* label : labels) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry()));
    }
}

} // namespace
} // namespace sondix::test
