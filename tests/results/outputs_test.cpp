// The outputs' own failures: a workbook that cannot start gives back everything it took.
#include "sondix/platform/error.h"
#include "sondix/results/exports/exports.h"
#include "temp_env.h"

#include <QDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace sondix::results {
namespace {

int lowestFreeDescriptor() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return fd;
}

TEST(XlsxWriter, AStartThatFailsClosesTheWorkbookAndItsTemporaryFiles) {
    test::TempDataHome home;
    // One descriptor to spare: the first sheet's temporary file takes it and the second sheet's
    // cannot be made, so the writer fails after the workbook was made.
    const int spare = lowestFreeDescriptor();
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit narrow{static_cast<rlim_t>(spare) + 1, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &narrow), 0);
    bool failed = false;
    try {
        XlsxWriter writer(home.path() + QStringLiteral("/r.xlsx"), false, true);
    } catch (const platform::Error&) {
        failed = true;
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_TRUE(failed) << "the workbook started with one descriptor to spare";
    EXPECT_EQ(lowestFreeDescriptor(), spare) << "the first sheet's temporary file is still open";
    EXPECT_EQ(QDir(home.path())
                  .entryList({QStringLiteral("*.xlsx*")},
                             QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

} // namespace
} // namespace sondix::results
