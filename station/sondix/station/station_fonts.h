#pragma once
// The window font: "Tahoma" from the files that come with the system when they are there, else a
// close sans face that is installed. The family is picked once, explicitly, so that Qt never
// spends start-up time looking for a substitute of a missing family.
#include <QFont>
#include <QString>

namespace sondix::station {

QString stationFontFamily();

// The window font at a character height in pixels (8 pt = 11 px, 12 pt = 16 px, 16 pt = 21 px).
QFont stationFont(int pixelSize, bool bold = false);

// Points at 96 pixels per inch to pixels.
int pointsToPixels(int points);

} // namespace sondix::station

class QLabel;

namespace sondix::station {

// Some faces (the Tahoma that comes with the system among them) put their ascent at the height
// of the capitals, so the accent of a capital ("Ñ", "Ó") rises above the label's top and would be
// cut off. This extends a placed label upwards by that much; its text stays where it was.
void keepAccentsVisible(QLabel* label);

} // namespace sondix::station
