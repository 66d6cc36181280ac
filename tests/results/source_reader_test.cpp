// The sources read on a thread of their own: every response handed over once, in order, with its
// digest; a source that fails stops the reading after what came before it; a reader let go
// before the end stops at once.
#include "respondents.h"
#include "sondix/platform/error.h"
#include "sondix/results/sources/source_reader.h"
#include "sondix/results/sources/sources.h"
#include "temp_env.h"

#include <QDir>
#include <gtest/gtest.h>

namespace sondix::test {
namespace {

using results::ReadResponse;
using results::SourceReader;

// Each response's Id, list and digest, as the reader hands them over until it ends or fails.
struct Read {
    QString id;
    int list;
    QByteArray digest;
    bool operator==(const Read&) const = default;
};

std::vector<Read> readAll(SourceReader& reader) {
    std::vector<Read> read;
    std::vector<ReadResponse> batch;
    while (reader.next(batch)) {
        for (const ReadResponse& one : batch)
            read.push_back({one.response.id, one.list,
                            QByteArray(one.digest.data(), qsizetype(one.digest.size()))});
    }
    return read;
}

// The same read in this thread, one source after another.
std::vector<Read> readHere(const std::vector<QStringList>& lists) {
    std::vector<Read> read;
    for (std::size_t list = 0; list < lists.size(); ++list) {
        for (const QString& source : lists[list])
            results::readSource(source, 0, [&](const survey::Response& response) {
                read.push_back({response.id, int(list), response.digest()});
            });
    }
    return read;
}

class SourceReaderTest : public ::testing::Test {
protected:
    TempDataHome home;
    // More rows than the reader holds ahead, so that it waits for the one counting them.
    QString big = QDir(home.path()).filePath(QStringLiteral("big.mdb"));
    QString small = QDir(home.path()).filePath(QStringLiteral("small.mdb"));
    void SetUp() override {
        writeDatabase(big, randomRows(1500, 3));
        writeDatabase(small, randomRows(20, 4, 2000));
    }
};

TEST_F(SourceReaderTest, HandsOverEveryResponseOnceInOrderWithItsDigest) {
    const std::vector<QStringList> lists{{big, small}, {small}};
    SourceReader reader(lists, 0);
    const std::vector<Read> read = readAll(reader);
    EXPECT_EQ(read.size(), 1540U);
    EXPECT_EQ(read, readHere(lists));
    std::vector<ReadResponse> batch;
    EXPECT_FALSE(reader.next(batch)); // and stays at its end
}

TEST_F(SourceReaderTest, AFailingSourceEndsTheReadingAfterWhatCameBefore) {
    const QString missing = QDir(home.path()).filePath(QStringLiteral("falta.mdb"));
    SourceReader reader({{big, missing, small}}, 0);
    std::vector<ReadResponse> batch;
    std::size_t read = 0;
    try {
        while (reader.next(batch))
            read += batch.size();
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().startsWith(missing)) << e.message().toStdString();
    }
    EXPECT_EQ(read, 1500U); // the rows before the failing source, none after
}

TEST_F(SourceReaderTest, AReaderLetGoBeforeTheEndStops) {
    for (int taken = 0; taken < 3; ++taken) {
        SourceReader reader({{big, big, big}}, 0);
        std::vector<ReadResponse> batch;
        for (int i = 0; i < taken; ++i)
            ASSERT_TRUE(reader.next(batch));
    } // each destructor returns: a reader waiting for room, or still reading, is stopped
}

} // namespace
} // namespace sondix::test
