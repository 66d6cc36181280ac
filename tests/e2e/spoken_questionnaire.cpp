// Prints what a screen reader is to read of the questionnaire, one tab-separated line each:
//   page <name> <its name as read>
//   question <key> <the question as read>
//   option <key> <stored value> <the option with its question as read>
//   comment <key> <the prompt>
// kiosk_orca.sh compares a screen reader's speech with it.
#include "sondix/station/station_accessible.h"
#include "sondix/survey/questionnaire.h"

#include <cstdio>

int main() {
    using namespace sondix;
    const auto line = [](const QStringList& fields) {
        std::printf("%s\n", fields.join(QLatin1Char('\t')).toUtf8().constData());
    };
    for (const survey::Page& page : survey::Questionnaire::instance().pages()) {
        if (!page.title.isEmpty())
            line({QStringLiteral("page"), page.name, page.title});
        for (const survey::Question& question : page.questions) {
            if (question.kind == survey::QuestionKind::Comment) {
                line({QStringLiteral("comment"), question.key, question.text});
                continue;
            }
            line({QStringLiteral("question"), question.key, station::spokenQuestion(question)});
            for (const survey::Option& option : question.options)
                line({QStringLiteral("option"), question.key, QString::number(option.value),
                      station::spokenOption(question, option)});
        }
    }
    return 0;
}
