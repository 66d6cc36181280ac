#include "sondix/art/art.h"

#include <QImageReader>

namespace sondix::art {

QString facePath(int face) {
    if (face < 1 || face > 5)
        return {};
    return QStringLiteral(":/art/cara%1.png").arg(face);
}

QImage picture(const QString& path) {
    if (path.isEmpty())
        return {};
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace sondix::art
