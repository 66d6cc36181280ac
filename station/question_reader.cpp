/*
 * Composes a survey question and its options into one text and speaks it through Qt's
 * text-to-speech. The constructor picks the voice and listens for engine errors; after that read()
 * builds the words with text() and hands them to the engine. An error, at construction or later,
 * ends in failed(), whose flag keeps read() silent from then on.
 */
#include "sondix/station/question_reader.h"

#include "sondix/station/station_accessible.h"
#include "sondix/station_log.h"
#include "sondix/survey/questionnaire.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QStringList>
#include <QTextToSpeech>
#include <algorithm>

namespace sondix::station {

QuestionReader::QuestionReader(QObject* parent)
    : QObject(parent), speech_(std::make_unique<QTextToSpeech>()) {
    // An engine already in error is reported here, because errorOccurred is connected only at the
    // end of the constructor.
    if (speech_->state() == QTextToSpeech::Error) {
        failed(speech_->errorString());
        return;
    }
    // Latin American Spanish where the server has it, else any Spanish.
    const QList<QLocale> locales = speech_->availableLocales();
    const auto spanish = [&locales](bool latinAmerican) {
        return std::find_if(locales.begin(), locales.end(), [latinAmerican](const QLocale& l) {
            return l.language() == QLocale::Spanish &&
                   (!latinAmerican || l.territory() == QLocale::LatinAmerica);
        });
    };
    auto chosen = spanish(true);
    if (chosen == locales.end())
        chosen = spanish(false);
    // Having no Spanish voice is not a failure: failed_ stays false and read() keeps speaking.
    if (chosen != locales.end())
        speech_->setLocale(*chosen);
    else
        appendToStationLog(stationNoteLine(
            QDateTime::currentDateTime(),
            QStringLiteral("Voz=si: el servidor de voz no tiene voz en español; lee con la suya")));
    connect(speech_.get(), &QTextToSpeech::errorOccurred, this,
            [this](QTextToSpeech::ErrorReason, const QString& reason) { failed(reason); });
}

QuestionReader::~QuestionReader() = default;

void QuestionReader::failed(const QString& reason) {
    // Later errors are dropped, so the station log gets one line per reader however often the
    // engine complains.
    if (failed_)
        return;
    failed_ = true;
    appendToStationLog(stationNoteLine(
        QDateTime::currentDateTime(),
        QStringLiteral("Voz=si: no hay servidor de voz, las preguntas no se leen en voz alta (%1)")
            .arg(reason.isEmpty() ? QStringLiteral("sin motivo") : reason)));
}

QString QuestionReader::text(const survey::Question& question) {
    QStringList options;
    for (const survey::Option& option : question.options) {
        if (option.visible)
            options.append(optionLabel(question, option));
    }
    // "1. Me siento integrado a Altiven." keeps its own full stop.
    QString asked = spokenQuestion(question);
    // A question without end punctuation gets a full stop, which separates it from the options:
    // "Turno" with visible options "Día" and "Noche" becomes "Turno. Día, Noche."
    if (!asked.endsWith(QLatin1Char('.')) && !asked.endsWith(QLatin1Char('?')))
        asked += QLatin1Char('.');
    return asked + QLatin1Char(' ') + options.join(QStringLiteral(", ")) + QLatin1Char('.');
}

void QuestionReader::read(const survey::Question& question) {
    if (failed_ || speech_->state() == QTextToSpeech::Error)
        return;
    // Cuts off a question still being spoken, so the voice follows the latest one.
    speech_->stop();
    speech_->say(text(question));
}

} // namespace sondix::station
