#pragma once
// One line on standard error that says how far long work has come, rewritten in place: only when
// standard error is a terminal, so that scripts and logs see nothing of it.
#include <chrono>
#include <string>

namespace sondix::results {

class Progress {
public:
    Progress();  // shows nothing unless standard error is a terminal
    ~Progress(); // the line is cleared, so that what is printed next starts on a clean one
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The rows read so far; shown at most a few times a second.
    void rows(int count);
    // What is being done now ("writing the workbook"), shown at once.
    void step(const char* what);

private:
    void show(const std::string& line);
    bool shown_;
    int rows_ = 0;
    std::chrono::steady_clock::time_point next_{};
};

} // namespace sondix::results
