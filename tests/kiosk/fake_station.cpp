// A stand-in for the station program, for the supervisor's tests: a file of its own (the
// supervisor knows stations by their program file) whose conduct the test picks in the file
// `fake_mode` of its working folder, read at every start:
//   stay      lives until it is killed
//   relaunch  after 300 ms starts a copy of itself by its own path and ends, as "Salir" does
//   fail      notes its start (milliseconds since the epoch) and its own pid in
//             `fake_starts` and ends at once with status 3
#include <array>
#include <chrono>
#include <fstream>
#include <spawn.h>
#include <string>
#include <thread>
#include <unistd.h>

extern char** environ;

int main() {
    std::string mode;
    std::ifstream("fake_mode") >> mode;
    if (mode == "fail") {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::ofstream("fake_starts", std::ios::app)
            << std::chrono::duration_cast<std::chrono::milliseconds>(now).count() << ' ' << getpid()
            << '\n';
        return 3;
    }
    if (mode == "relaunch") {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::array<char, 4096> self{};
        const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
        if (length <= 0)
            return 4;
        pid_t pid = 0;
        std::array<char*, 2> argv{self.data(), nullptr};
        // Ends at once, as the station's "Salir" does once its copy is started: no exit handlers,
        // so a sanitizer's check at exit cannot keep this copy alive beside the next two.
        _exit(posix_spawn(&pid, self.data(), nullptr, nullptr, argv.data(), environ) == 0 ? 0 : 5);
    }
    for (;;)
        pause();
}
