/*
 * Builds respondents by answering a real survey::Model and reading back what survey::encode makes
 * of it, so the rows hold the encoding's own values and not hand-written ones. The random path
 * draws a Respondent from one seeded generator, optionally shifts its agreement answers, encodes
 * it and collects the Row; the rows can then be inserted into a new database. Answers keep the
 * order of the questionnaire's keys throughout, from the recorder to the insert.
 */
#include "respondents.h"

#include "sondix/schema.h"
#include "sondix/survey/encoding.h"
#include "sondix/survey/model.h"

#include <stdexcept>

namespace sondix::test {

namespace {

// Writes through a reference to the caller's row, which must outlive the recorder. Answers start
// at -1, so a column the encoding never sets is not mistaken for the 0 of a question that was not
// asked.
class RowRecorder : public survey::RowWriter {
public:
    explicit RowRecorder(Row& row) : row_(row) {
        row_.answers.assign(schema::kAnswerColumnCount, -1);
    }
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

// The position of a key in the questionnaire is its index in Row::answers. An unknown key (-1 from
// indexOf) and a key past the answer columns both throw.
int answerColumn(const QString& key) {
    const qsizetype column = survey::Questionnaire::instance().keys().indexOf(key);
    if (column < 0 || column >= schema::kAnswerColumnCount)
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
        // Other kinds of question get no answer here; the four group questions were selected
        // above.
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

#include "sondix/connection_strings.h"

#include "sondix/platform/database.h"
#include "sondix/platform/statements.h"
#include "sondix/platform/transaction.h"
#include "sondix/schema.h"
#include "sondix/station.h"
#include "sondix/survey/response.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

namespace sondix::test {

// Loaded on the first call; the returned reference points into the static table and stays valid. A
// list is never returned empty, so callers can take an index modulo its size.
const QStringList& siteComments(const QString& question) {
    static const QHash<QString, QStringList> comments = [] {
        QFile file(QStringLiteral(":/tests/site_comments.json"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::logic_error("the site's comments are not built in");
        const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
        QHash<QString, QStringList> lists;
        // Both keys are inserted even if the JSON lacks them: the list is then empty and the check
        // below throws.
        for (const QString& key : {QStringLiteral("Comentarios"), QStringLiteral("Comentarios2")})
            lists.insert(key, all.value(key).toVariant().toStringList());
        return lists;
    }();
    const auto list = comments.constFind(question);
    if (list == comments.constEnd() || list->isEmpty())
        throw std::logic_error("the site's comments miss a question");
    return *list;
}

Respondent randomRespondent(std::mt19937& random) {
    // The weights are relative and the distribution counts from 0; adding 1 gives the option's
    // place.
    auto pick = [&](std::initializer_list<double> weights) {
        std::discrete_distribution<int> d(weights);
        return d(random) + 1;
    };
    Respondent r;
    r.plant = pick({30, 25, 20, 10, 10, 5});
    // Shift places: 1, 2, then 4..8 ("TERCERO", place 3, cannot be picked).
    const int shifts[] = {1, 2, 4, 5, 6, 7, 8};
    // The pick is an index here, not a place: a pick of 3 reads shifts[2], which is shift 4.
    r.shift = shifts[pick({30, 25, 10, 10, 10, 5, 10}) - 1];
    r.classification = pick({55, 30, 15});
    r.department = pick({6, 5, 4, 3, 6, 5, 2, 2, 4, 3, 30, 10, 8, 4, 2, 4, 2});
    const int level = pick({8, 15, 22, 35, 20});
    // Drawn once and captured by value, so answering a question takes nothing from the generator
    // and gives the same answer each time it is asked.
    const unsigned seed = random();
    r.agreement = [level, seed](const survey::Question& question) {
        // About one question in three departs from the respondent's level. With level 4, h = 9
        // gives a spread of 2 and 6 is clamped to 5; h = 10 is not divisible by 3 and leaves 4.
        const unsigned h = seed ^ static_cast<unsigned>(qHash(question.key) * 2654435761u);
        const int spread = static_cast<int>(h % 5) - 2; // -2..2, mostly small after clamping
        return std::clamp(level + (h % 3 == 0 ? spread : 0), 1, 5);
    };
    r.service = pick({65, 20, 15});
    static const char* const comments[] = {
        "Mejorar la comunicación entre turnos",
        "Precio, calidad y \"servicio\" del comedor",
        "Más capacitación\nen seguridad",
        "=SUMA(A1:A9) no es una fórmula",
        "Ñandú – “comillas” y acentos: áéíóú ü ✓",
        "Que escuchen al personal",
        "  ",
    };
    // Half the comments test the exports, half are as a site writes them to each question.
    const auto comment = [&](const QString& question) {
        // One draw makes both choices: the lowest bit picks the list and the rest the entry. 10 is
        // even and takes comments[5]; 11 takes entry 5 modulo the size of the site's list.
        const unsigned choice = random();
        const QStringList& site = siteComments(question);
        return choice % 2 == 0 ? QString::fromUtf8(comments[choice / 2 % std::size(comments)])
                               : site[static_cast<qsizetype>(choice / 2 % site.size())];
    };
    if (random() % 10 < 4)
        r.comment = comment(QStringLiteral("Comentarios"));
    if (random() % 10 < 2)
        r.comment2 = comment(QStringLiteral("Comentarios2"));
    return r;
}

// Lifts draw nothing from the generator, so the same seed gives the same people with or without
// them. A page name the questionnaire lacks has no effect.
std::vector<Row> randomRows(int n, unsigned seed, int firstCounter,
                            const QHash<QString, int>& lifts) {
    QHash<QString, int> liftOf; // by question key
    for (const survey::Page& page : survey::Questionnaire::instance().pages()) {
        for (const survey::Question& question : page.questions)
            liftOf.insert(question.key, lifts.value(page.name, 0));
    }
    std::mt19937 random(seed);
    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(n));
    int counters[12] = {};
    std::fill(std::begin(counters), std::end(counters), firstCounter);
    for (int i = 0; i < n; ++i) {
        const int station = static_cast<int>(random() % 12);
        // The counter is raised before use: with firstCounter 100, the first respondent of station
        // 0 is M1-101.
        const QString id = QStringLiteral("M%1-%2").arg(station + 1).arg(++counters[station]);
        Respondent respondent = randomRespondent(random);
        if (!lifts.isEmpty())
            respondent.agreement = [base = respondent.agreement,
                                    &liftOf](const survey::Question& question) {
                // Added to the already clamped answer and clamped again: 4 with a lift of 2 gives
                // 5. liftOf is held by reference, so this function must not outlive the call; it
                // is used up by the encoding just below.
                return std::clamp(base(question) + liftOf.value(question.key), 1, 5);
            };
        rows.push_back(encodeRespondent(id, respondent));
    }
    return rows;
}

void writeDatabase(const QString& file, const std::vector<Row>& rows, bool asStation) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    platform::createDatabase(file, databasePassword(), schema::freshDatabaseStatements());
    platform::Connection connection(fileConnectionString(file));
    connection.open();
    platform::Transaction transaction(connection, platform::Transaction::Kind::Immediate);
    platform::Command insert(connection, survey::insertCommand());
    for (const Row& row : rows) {
        // The values are bound by position: id, answers in key order, then the two comments. This
        // order must match survey::insertCommand().
        QList<QVariant> values;
        values.reserve(schema::kResponseColumnCount);
        values.append(row.id);
        for (int value : row.answers)
            values.append(value);
        // With asStation the comments are stored as encoded; otherwise each passes through
        // forwardedComment first.
        for (const QString& comment : {row.comment, row.comment2})
            values.append(asStation ? comment : survey::forwardedComment(comment));
        insert.execute(values);
    }
    // Reached only after every insert has succeeded, since one transaction covers all the rows.
    transaction.commit();
}

} // namespace sondix::test
