#pragma once
// Voz=si: a question and its options read aloud on request, in Spanish, through the system's
// speech server (speech-dispatcher, with espeak-ng), for headphones at the kiosk. Nothing is read
// unless asked. The window makes a reader only when Voz is on, so that a station without it never
// loads the speech engine; without a speech server the reader is silent and sondix.log says so
// once.
#include <QObject>
#include <QString>
#include <memory>

class QTextToSpeech;

namespace sondix::survey {
struct Question;
} // namespace sondix::survey

namespace sondix::station {

class QuestionReader : public QObject {
    Q_OBJECT

public:
    explicit QuestionReader(QObject* parent = nullptr);
    ~QuestionReader() override;

    // Reads the question, then each option the respondent can see, stopping whatever was being
    // read; does nothing without a speech server.
    void read(const survey::Question& question);

    // What read() says for a question: "SEÑALE SU TURNO. PRIMERO, SEGUNDO, ...".
    static QString text(const survey::Question& question);

private:
    void failed(const QString& reason);

    std::unique_ptr<QTextToSpeech> speech_;
    bool failed_ = false;
};

} // namespace sondix::station
