#include "sondix/station/station_stage.h"

#include "sondix/art/art.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <algorithm>

namespace sondix::station {

namespace {

constexpr double kDesignWidth = 800;
constexpr double kDesignHeight = 600;

} // namespace

void scaleNextApplicationToScreen(int& argc, char** argv) {
    // A factor already in the environment would shrink the screen the probe measures: the one a
    // station set for itself reaches the next station, which "Salir" starts with its environment.
    qunsetenv("QT_SCALE_FACTOR");
    double factor = 0;
    {
        const QGuiApplication probe(argc, argv);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSize size = screen->size();
            factor = std::min(size.width() / kDesignWidth, size.height() / kDesignHeight);
        }
    }
    if (factor > 0)
        qputenv("QT_SCALE_FACTOR", QByteArray::number(factor, 'f', 6));
}

QPixmap stationPicture(const QPixmap& picture) {
    const qreal ratio = qApp->devicePixelRatio();
    if (picture.isNull() || qFuzzyCompare(ratio, qreal(1)) || picture.devicePixelRatio() != 1)
        return picture;
    QPixmap sharp =
        picture.scaled(picture.size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    sharp.setDevicePixelRatio(ratio);
    return sharp;
}

QPixmap stationPicture(const QString& resource) {
    QImage image = art::picture(resource);
    // A picture of a palette keeps it, one byte a pixel, and is converted only where it is
    // drawn; the others take the screen's format.
    const Qt::ImageConversionFlags flags =
        image.format() == QImage::Format_Indexed8 ? Qt::NoFormatConversion : Qt::AutoColor;
    return stationPicture(QPixmap::fromImage(std::move(image), flags));
}

StationStage::StationStage(QWidget* window)
    : QWidget(nullptr, Qt::FramelessWindowHint), window_(window) {
    setObjectName(QStringLiteral("Escenario"));
    setWindowTitle(window->windowTitle());
    setAccessibleName(window->accessibleName());
    setWindowIcon(window->windowIcon());
    QPalette ground = palette();
    ground.setColor(QPalette::Window, window->palette().color(QPalette::Window));
    setPalette(ground);
    setAutoFillBackground(true);
    window->setParent(this);
    window->show();
}

void StationStage::showOnScreen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    show();
}

void StationStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    window_->move((width() - window_->width()) / 2, (height() - window_->height()) / 2);
}

} // namespace sondix::station
