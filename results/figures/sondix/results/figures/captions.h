#pragma once
// The names the report gives to what the questionnaire shows. The station keeps its texts as
// they are (they are stored and shown to respondents); the report writes them in correct
// Spanish: accents on captions typed without them ("LÍNEA ROBLE", "PRODUCCIÓN",
// "SATISFACCIÓN EN EL TRABAJO") and the agreement scale's first label spelt right. Every text
// of the questionnaire a report shows goes through reportCaption().
#include <QString>

namespace sondix::survey {
struct Page;
struct Question;
} // namespace sondix::survey

namespace sondix::results {

struct Breakdown;

// The report's form of a questionnaire text (an option's caption, a scale label, a page title):
// the corrected form where one is known, else the text as it is.
QString reportCaption(const QString& stationText);
// A topic's title as the report writes it.
QString topicTitle(const survey::Page& page);
// The report's short name of a classification question: "Planta", "Clasificación"...
QString dimensionName(const survey::Question& question);
// A breakdown's name: its question's, or both crossed ("Planta y turno").
QString breakdownName(const Breakdown& breakdown);

} // namespace sondix::results
