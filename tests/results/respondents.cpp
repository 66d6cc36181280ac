#include "respondents.h"

#include "sondix/survey/encoding.h"
#include "sondix/survey/model.h"

#include <stdexcept>

namespace sondix::test {

namespace {

class RowRecorder : public survey::RowWriter {
public:
    explicit RowRecorder(Row& row) : row_(row) { row_.answers.assign(113, -1); }
    void setInteger(const QString& column, int value) override {
        row_.answers.at(static_cast<std::size_t>(answerColumn(column))) = value;
    }
    void setText(const QString& column, const QString& value) override {
        (column == QStringLiteral("Comentarios") ? row_.comment : row_.comment2) = value;
    }
    void progressStep() override {}

private:
    Row& row_;
};

void select(survey::Model& model, const QString& key, int place) {
    if (!model.select(key, place))
        throw std::invalid_argument("the model refused a selection");
}

} // namespace

int answerColumn(const QString& key) {
    const qsizetype column = survey::Questionnaire::instance().keys().indexOf(key);
    if (column < 0 || column >= 113)
        throw std::invalid_argument("no answer column");
    return static_cast<int>(column);
}

Row encodeRespondent(const QString& id, const Respondent& r) {
    survey::Model model;
    select(model, QStringLiteral("Planta"), r.plant);
    select(model, QStringLiteral("Turno"), r.shift);
    select(model, QStringLiteral("Clasificacion"), r.classification);
    select(model, QStringLiteral("Departamento"), r.department);
    for (const survey::Page& page : model.questionnaire().pages()) {
        // The station skips p9 for the classification "ADMINISTRATIVO".
        if (page.name == QStringLiteral("p9") && r.classification == 3)
            continue;
        for (const survey::Question& question : page.questions) {
            if (question.kind == survey::QuestionKind::Scale)
                select(model, question.key, r.agreement(question));
            else if (question.kind == survey::QuestionKind::Service)
                select(model, question.key, r.service);
        }
    }
    model.setText(QStringLiteral("Comentarios"), r.comment);
    model.setText(QStringLiteral("Comentarios2"), r.comment2);
    Row row;
    row.id = id;
    RowRecorder recorder(row);
    survey::encode(model, recorder);
    return row;
}

} // namespace sondix::test
