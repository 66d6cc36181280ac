#pragma once
// Numbers as the report writes them, in Spanish: "1.234", "45 %", "3,85".
#include <QString>

namespace sondix::survey {
struct Question;
}

namespace sondix::results {

QString countText(long long count);
QString percentText(double share); // share 0..1, rounded to whole percent
QString meanText(double mean);     // two decimals
// "menos de 5": what a hidden figure reads.
QString fewerThanText(int minGroup);
// What a cell hidden to protect a smaller group reads.
QString reservedText();

// The report's short name of a classification question: "Planta", "Clasificación"...
QString dimensionName(const survey::Question& question);

} // namespace sondix::results
