#include "sondix/platform/error.h"

namespace sondix::platform {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()) {}

IOError::IOError(int windowsErrorCode)
    : Error(QStringLiteral("I/O error %1.").arg(windowsErrorCode)), code_(windowsErrorCode) {}

} // namespace sondix::platform
