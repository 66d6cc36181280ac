#pragma once
// The font family of both programs' windows: "Tahoma" from the TrueType files that come with the
// system's Windows-compatible fonts when they are there, else a close sans face that is installed.
// The family is chosen once and explicitly, so that Qt never spends start-up time looking for a
// substitute of a missing family.
#include <QString>
#include <thread>

namespace sondix::platform {

QString windowFontFamily();

// Reads the system's font configuration (its files and its caches of the installed fonts, about
// 6 ms) and registers the Tahoma files with it, on a thread of its own, so that this happens while
// the application starts rather than before the window's first text. Nothing of Qt runs on that
// thread, and Qt's font database, filled later, finds it all read.
//
// Waits for the thread when destroyed. A program destroys it before anything of it may fork: a
// child forked while this thread held a lock could wait for it forever.
class FontConfigurationReader {
public:
    FontConfigurationReader();
    ~FontConfigurationReader();
    FontConfigurationReader(const FontConfigurationReader&) = delete;
    FontConfigurationReader& operator=(const FontConfigurationReader&) = delete;

private:
    std::thread thread_;
};

} // namespace sondix::platform
