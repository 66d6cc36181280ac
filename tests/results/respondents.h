#pragma once
// Respondents for the results tests, made the way the station makes them: options selected in a
// Model by their place, then the real encoding writes the row.
#include "sondix/survey/questionnaire.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>
#include <vector>

namespace sondix::test {

struct Respondent {
    int plant = 1; // option places on the classification page
    int shift = 1;
    int classification = 1; // 3: "ADMINISTRATIVO", which skips page p9
    int department = 1;
    // The place clicked on each agreement question (1 leftmost .. 5 rightmost).
    std::function<int(const survey::Question&)> agreement = [](const survey::Question&) {
        return 3;
    };
    int service = 1; // place on every service row (1 "Adecuado", 2, 3 "No aplica")
    QString comment;
    QString comment2;
};

// One stored row: the Id, the answer values in column order and the two comments.
struct Row {
    QString id;
    std::vector<int> answers;
    QString comment;
    QString comment2;
    std::span<const int> values() const { return answers; }
};

Row encodeRespondent(const QString& id, const Respondent& respondent);

// The index of a key among the answer columns.
int answerColumn(const QString& key);

} // namespace sondix::test

#include <random>

namespace sondix::test {

// The comments a site writes to a comment question ("Comentarios", "Comentarios2"), as typed:
// tests/results/site_comments.json, built in.
const QStringList& siteComments(const QString& question);

// A plausible respondent: skewed groups (some departments small), a personal level with some
// spread over the questions, a few "No aplica", and comments: half that test the exports
// (commas, quotes, line breaks, accents, a leading "="), half as a site writes them.
Respondent randomRespondent(std::mt19937& random);

// A fresh database file (made as sondix-mkdb makes one) holding the rows, inserted as a station
// forwards them (an empty comment as "Sin Comentarios") or, with `asStation`, as a station keeps
// them (empty).
void writeDatabase(const QString& file, const std::vector<Row>& rows, bool asStation = false);

// n rows of random respondents, Ids spread over twelve workstations, each station's counter
// starting after `firstCounter`. `lifts` maps a page name to places added to every answer of its
// questions (clamped to the scale): with the same seed, the same people answering a later survey
// with known changes.
std::vector<Row> randomRows(int n, unsigned seed, int firstCounter = 0,
                            const QHash<QString, int>& lifts = {});

} // namespace sondix::test
