#pragma once
// The figures of a set of responses, in the form every output shows them. Whatever the anonymity
// rules hide is absent here (an empty optional), so no writer can show it by mistake.
#include "sondix/results/audit/anonymity.h"
#include "sondix/results/audit/audit.h"
#include "sondix/results/figures/drivers.h"
#include "sondix/results/figures/themes.h"
#include "sondix/survey/questionnaire.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace sondix::results {

// The answers of one agreement question, or of a whole topic taken together. What a reader sees
// is written from the counts (format.h's percentText(part, base), meanText(sum, base)); the
// doubles are for drawing and ordering only.
struct Distribution {
    int respondents = 0;           // people whose answers are counted
    std::array<int, 5> counts{};   // answers of value 1..5
    int base() const;              // answers counted (a topic: several per person)
    int unfavourable() const;      // 1 and 2
    int neutral() const;           // 3
    int favourable() const;        // 4 and 5
    long long sum() const;         // of the values 1..5 answered
    double share(int count) const; // count / base, 0..1; 0 on an empty base
    double mean() const;           // 1..5; 0 on an empty base
};

struct QuestionFigures {
    const survey::Question* question;
    std::optional<int> respondents; // its base; respondents of a skipped page are not counted
    std::optional<Distribution> figures;
};

struct TopicFigures {
    const survey::Page* page;
    std::optional<int> respondents;
    std::optional<Distribution> figures;
    QList<QuestionFigures> questions;
    bool retained = false; // as last published: later responses are not counted yet
};

struct ServiceCounts {
    int adequate = 0;
    int inadequate = 0;
    int notApplicable = 0; // left out of the base, counted apart
    int base() const { return adequate + inadequate; }
};

struct ServiceFigures {
    const survey::Question* question;
    std::optional<ServiceCounts> figures; // absent: hidden (fewer rated it than the minimum)
    // The last publication whose figure of the service may be shown (see Tally): where it is
    // earlier than everyone's, the figure is kept as last published.
    int release = 0;
    bool retained = false;
};

// One group of a breakdown (an option of a classification question, or of two crossed) and its
// respondents.
struct Group {
    int value; // the stored code of the breakdown's question
    QString caption;
    std::optional<int> respondents; // absent: hidden, for the reason below
    Suppression suppression;        // Shown (respondents given, 0: nobody), Small or Complement
    std::optional<int> headcount;   // from the staff list, when one was given
    bool retained = false;
    int acrossValue = 0; // of a crossed breakdown: the stored code of its second question
    bool anyone() const { return suppression != Suppression::Shown || respondents.value_or(0) > 0; }
    // More respondents shown than the staff list counts (a rate above 100 %, or any response
    // against a headcount of 0): the list is out of date. Never said of a hidden count.
    bool beyondHeadcount() const { return headcount && respondents && *respondents > *headcount; }
    // Whether its response rate is shown: only beside a count that is shown (a rate and the
    // public headcount give the count back), and of a headcount above 0.
    bool rateShown() const { return headcount && *headcount > 0 && respondents; }
};

struct Cell {
    std::optional<int> respondents; // of this topic in this group
    Suppression suppression;
    std::optional<Distribution> figures; // only when shown and someone answered
    bool retained = false;
};

// Topics down, groups across, for one classification question, or for two crossed (plant and
// shift: the crew a supervisor leads), each group then one option of each.
struct Breakdown {
    const survey::Question* dimension;
    QList<Group> groups;
    QList<QList<Cell>> cells; // [topic][group], topics in the order of Report::topics
    const survey::Question* across = nullptr; // the second question of a crossed breakdown
    // The columns that define it, joined by "-": "Departamento", "Planta-Turno".
    QString key() const { return across ? dimension->key + u'-' + across->key : dimension->key; }
};

// The respondents of one workstation.
struct Workstation {
    QString name;
    std::optional<int> respondents;
    Suppression suppression;
};

struct CommentList {
    const survey::Question* question;
    std::optional<int> count; // comments that say something
    // Sorted by text, never in the order of the rows; identical texts once, with their number.
    std::optional<QList<std::pair<QString, int>>> comments;
    // The comments by theme, only when they are shown: indexes into `comments`.
    std::optional<QList<CommentTheme>> themes;
};

// A stored value outside its question's range: the row is left out of every figure. Named on
// standard error only, never on a page.
struct Damage {
    QString id;
    QString key;
    int value;
};

struct Report;

// What an area page is of: one group of one of the site's breakdowns, shown beside the whole
// site's figures. Its figures are those the site's publication released for that group, so that
// the page publishes nothing the audit did not check.
struct Area {
    qsizetype breakdown = -1; // into the site's Report::breakdowns
    qsizetype group = -1;     // into that breakdown's groups
    QString title;            // "Departamento PRODUCCIÓN"
    Group of;                 // the group as the site's participation shows it
    std::shared_ptr<const Report> site;
    // Whether its count is shown: a group hidden in the count may still show some topics.
    bool counted() const { return of.respondents.has_value(); }
};

// An area page the site's page links to.
struct AreaLink {
    QString title;
    QString href; // relative to the site's page
};

struct Report {
    Rules rules;
    int responses = 0;     // counted in the figures shown (damaged rows are not)
    int waiting = 0;       // arrived since, not counted yet: fewer than the minimum
    int waitingFor = 0;    // more responses they wait for
    bool anyShown = false; // false: fewer than the minimum in all, only the number shown
    int damagedRows = 0;   // counted nowhere
    QList<Workstation> workstations;
    QList<TopicFigures> topics;
    QList<ServiceFigures> services;
    QList<Breakdown> breakdowns; // plant, shift, classification, department, plant x shift
    QList<CommentList> comments;
    // What goes along with engagement, over the whole site; absent when not shown.
    std::optional<Drivers> drivers;
    // Every publication of the survey up to this report; `published` when this report is a new
    // one (the last).
    std::vector<Release> releases;
    bool published = false;
    // No ledger of earlier publications was found: earlier reports, if any, are not taken into
    // account.
    bool noLedger = false;
    // The earlier survey's figures (--anterior), audited as a publication of that survey under
    // its own ledger, or none. Its lists align with these: the same questionnaire.
    std::shared_ptr<const Report> earlier;
    // Of an area page: its group and the site; absent on the site's own page.
    std::optional<Area> area;
    // The survey's name and period as the facilitator gives it (--titulo), or empty.
    QString title;
    // On the site's page: the area pages written with it.
    QList<AreaLink> areaLinks;
};

} // namespace sondix::results
