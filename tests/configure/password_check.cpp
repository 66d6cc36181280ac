// Exits 0 when the generated password literal holds exactly the bytes of its argument.
#include "sondix/build_settings.h"

#include <cstring>

int main(int argc, char** argv) {
    return argc == 2 && std::strcmp(argv[1], sondix::build::kDatabasePassword) == 0 ? 0 : 1;
}
