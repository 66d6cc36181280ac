#pragma once
// Escala=pantalla: the whole 800 x 600 design at the largest size that fits the screen. The
// application's scale factor is set before it starts, so Qt draws every text, line and control
// at that size and maps every click back to the design's pixels; the pictures are resampled
// once to the screen's pixels (stationPicture). The stage fills the screen in the design's
// colour and keeps the window centred on it.
#include <QPixmap>
#include <QWidget>

namespace sondix::station {

// Measures the primary screen with an application of its own and sets the scale factor for the
// application that main() creates next, whatever factor the environment held. Leaves none set
// when the screen cannot be measured.
void scaleNextApplicationToScreen(int& argc, char** argv);

// A picture of the design resampled smoothly to the screen's pixels when the window is scaled,
// so that it is drawn pixel for pixel instead of stretched. A picture of a palette keeps it, a
// byte a pixel (an 800 x 600 background: 0.5 MiB instead of 1.8). A missing picture gives a null
// pixmap.
QPixmap stationPicture(const QString& resource);
QPixmap stationPicture(const QPixmap& picture);

class StationStage : public QWidget {
    Q_OBJECT

public:
    // Takes the window in, with the window's title, icon and colour.
    explicit StationStage(QWidget* window);

    // Fills the primary screen and shows.
    void showOnScreen();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* window_;
};

} // namespace sondix::station
