#pragma once
// An option of a radio question. As designed it looks and acts as the platform's radio button.
// With Tactil=si it is given its whole cell (its column across its row): a tap anywhere in the
// cell chooses it, the circle stays where the design draws it, and the cell lights up while it
// is pressed.
#include <QRadioButton>

namespace sondix::station {

class StationOption : public QRadioButton {
    Q_OBJECT

public:
    using QRadioButton::QRadioButton;

    // The cell in the parent's pixels; the button's present place is where its circle stays.
    void setCell(const QRect& cell);

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect drawn_; // the platform's button within the cell; null without a cell
};

} // namespace sondix::station
