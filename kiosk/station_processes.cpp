/*
 * Finds a user's running copies of one program by walking /proc. Each numeric entry is filtered by
 * owner and then by the file its exe link names. Nothing is cached, so every call is a fresh look,
 * and a process that vanishes during the walk is simply passed over.
 */
#include "sondix/kiosk/station_processes.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace sondix::kiosk {

namespace {

// The path with its links resolved, or as given when it does not exist (yet).
std::string resolved(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical.string();
}

bool isNumber(const std::string& name) {
    if (name.empty())
        return false;
    for (const char c : name) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

std::string processProgram(pid_t pid) {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::array<char, PATH_MAX> buffer{};
    // readlink() adds no terminator, so the string is built from the returned length.
    const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return {};
    std::string program(buffer.data(), static_cast<std::size_t>(length));
    // The kernel marks a file unlinked since the start; the path still names the station.
    const std::string deleted = " (deleted)";
    // "/opt/x (deleted)" becomes "/opt/x"; a name that is nothing but the suffix is kept.
    if (program.size() > deleted.size() && program.ends_with(deleted))
        program.resize(program.size() - deleted.size());
    return program;
}

std::vector<pid_t> stationProcesses(const std::string& program, uid_t user) {
    // The kernel's link names the resolved file, so a program given through a symbolic link would
    // otherwise never match.
    const std::string wanted = resolved(program);
    std::vector<pid_t> found;
    std::error_code error;
    // With the error code given, a /proc that cannot be opened yields an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (!isNumber(name))
            continue;
        struct stat info {};
        if (stat(entry.path().c_str(), &info) != 0 || info.st_uid != user)
            continue;
        const pid_t pid = static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10));
        if (processProgram(pid) == wanted)
            found.push_back(pid);
    }
    return found;
}

} // namespace sondix::kiosk
