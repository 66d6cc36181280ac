// The two comments as the station keeps them and as they travel to the concentrator: an empty
// one travels as "Sin Comentarios", anything else as stored (line breaks as CR LF,
// apostrophes removed).
#include "save_fixture.h"

namespace sondix::test {

namespace {

struct CommentCase {
    const char* name;
    QString typed1, typed2;
    QString stored1, stored2;
    QString forwarded1, forwarded2;
};

void PrintTo(const CommentCase& c, std::ostream* os) {
    *os << c.name;
}

class CommentTest : public SaveTest, public ::testing::WithParamInterface<CommentCase> {};

TEST_P(CommentTest, StoredAsTypedAndForwarded) {
    const CommentCase& c = GetParam();
    makeConcentrator();
    writeConcentratorFile(concentratorFolder());
    respond(c.typed1, c.typed2);
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.value(0).text.toStdString();

    const QJsonArray station = stationRows();
    const QJsonArray forwarded = concentratorRows();
    ASSERT_EQ(station.size(), 1);
    ASSERT_EQ(forwarded.size(), 1);
    EXPECT_EQ(station[0]["Comentarios"], QJsonValue(c.stored1));
    EXPECT_EQ(station[0]["Comentarios2"], QJsonValue(c.stored2));
    EXPECT_EQ(forwarded[0]["Comentarios"], QJsonValue(c.forwarded1));
    EXPECT_EQ(forwarded[0]["Comentarios2"], QJsonValue(c.forwarded2));
}

INSTANTIATE_TEST_SUITE_P(
    Comments, CommentTest,
    ::testing::Values(
        CommentCase{"BothEmpty", "", "", "", "", kNoComment, kNoComment},
        CommentCase{"FirstEmpty", "", "Más café", "", "Más café", kNoComment, "Más café"},
        CommentCase{"SecondEmpty", "Más café", "", "Más café", "", "Más café", kNoComment},
        CommentCase{"OnlySpacesAndLineBreaks", "   ", "\n\n", "   ", "\r\n\r\n", "   ", "\r\n\r\n"},
        CommentCase{"OnlyApostrophes", "'''", "l'agua", "", "lagua", kNoComment, "lagua"}),
    [](const ::testing::TestParamInfo<CommentCase>& param) {
        return std::string(param.param.name);
    });

} // namespace
} // namespace sondix::test
