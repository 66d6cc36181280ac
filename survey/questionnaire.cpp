// The questionnaire's lookups; the content itself is in questionnaire_content.cpp.
#include "sondix/survey/questionnaire.h"

#include "sondix/survey/questionnaire_content.h"

#include <limits>

namespace sondix::survey {

namespace {
const QLatin1StringView kButtonPrefix("RadioButton");
} // namespace

// The lowest button number names the handler, whatever the order of the options: question 14 has
// buttons 448, 449, 498, 499 and 500, which gives RadioButton448Click.
QString Question::handlerName() const {
    int lowest = std::numeric_limits<int>::max();
    for (const Option& option : options) {
        if (!option.buttonName.startsWith(kButtonPrefix))
            continue;
        // Without ok, a suffix that is not a number would count as 0 and win as the lowest.
        bool ok = false;
        const int number = option.buttonName.mid(kButtonPrefix.size()).toInt(&ok);
        if (ok && number < lowest)
            lowest = number;
    }
    // Reached when no option has a numbered button, as with the comment questions, which have no
    // options.
    if (lowest == std::numeric_limits<int>::max())
        return {};
    return kButtonPrefix + QString::number(lowest) + QStringLiteral("Click");
}

const Questionnaire& Questionnaire::instance() {
    // Built once, on the first call, even when several threads arrive together.
    static const Questionnaire questionnaire;
    return questionnaire;
}

Questionnaire::Questionnaire()
    : pages_(content::pages()), keys_(content::keys()), agreement_(content::agreementScale()),
      service_(content::serviceScale()) {
    // pages_ is never changed after this point, so pointers into it stay valid.
    for (const Page& page : std::as_const(pages_)) {
        pageByName_.insert(page.name, &page);
        for (const Question& question : page.questions) {
            questionByKey_.insert(question.key, &question);
            pageByKey_.insert(question.key, &page);
            if (question.kind != QuestionKind::Comment)
                radio_.append(&question);
            // Hidden options are indexed too. A button name used twice would lead only to the
            // later question, so names must differ across all pages.
            for (const Option& option : question.options)
                questionByButton_.insert(option.buttonName, &question);
        }
    }
}

// An unknown name gives a null pointer, as do the other pointer lookups below.
const Page* Questionnaire::page(const QString& name) const {
    return pageByName_.value(name);
}

const Question* Questionnaire::question(const QString& key) const {
    return questionByKey_.value(key);
}

const Page* Questionnaire::pageOf(const QString& key) const {
    return pageByKey_.value(key);
}

const Scale& Questionnaire::scale(ScaleKind kind) const {
    return kind == ScaleKind::Service ? service_ : agreement_;
}

int Questionnaire::radioQuestionCount() const {
    return int(radio_.size());
}

const Question* Questionnaire::questionOfButton(const QString& buttonName) const {
    return questionByButton_.value(buttonName);
}

} // namespace sondix::survey
