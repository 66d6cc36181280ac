#pragma once
// The station processes of one user, found by their program file in /proc. A station started by
// the supervisor, a copy it started of itself on "Salir" and a station started by hand are all
// the same to the session: one program file, one user.
#include <sys/types.h>

#include <string>
#include <vector>

namespace sondix::kiosk {

// The program file a process runs, as the kernel names it ("" when it cannot be read, e.g. a
// process that has ended or belongs to another user). A file replaced since the start (an
// upgrade) still names its path.
std::string processProgram(pid_t pid);

// The living processes of `user` whose program file is `program` (compared after resolving
// links). A process that has ended but is not reaped yet does not count.
std::vector<pid_t> stationProcesses(const std::string& program, uid_t user);

} // namespace sondix::kiosk
