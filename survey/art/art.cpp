#include "sondix/art/art.h"

namespace sondix::art {

QString facePath(int face) {
    if (face < 1 || face > 5)
        return {};
    return QStringLiteral(":/art/cara%1.png").arg(face);
}

} // namespace sondix::art
