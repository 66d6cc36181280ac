/*
 * Sums survey responses as they arrive and turns them into reports limited to what the releases
 * may show. Each accepted response falls into an atom: the respondents with the same groups, the
 * same answered topics and the same wave, whose answers are kept as counts. A report first has the
 * audit decide on a release, then reads its figures from the atoms each release counted, through a
 * Figures object that remembers sums already made. An area report does this for one group and
 * takes the service releases from a finished site report. Wave 0 marks responses in no earlier
 * release; they count only in one the report itself has just added.
 */
#include "sondix/results/figures/tally.h"

#include "sondix/results/figures/captions.h"
#include "sondix/results/figures/codes.h"
#include "sondix/results/figures/words.h"
#include "sondix/survey/response.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>

namespace sondix::results {

namespace {

// An atom's key packs five bits per classification question, a bit per topic and the wave.
constexpr std::size_t kMaxDimensions = 6;
// Topics take bits 30 to 45 of the key, just above six dimensions of five bits each. A seventeenth
// topic would run into the wave.
constexpr qsizetype kMaxTopics = 16;
// Six times five bits plus sixteen topic bits make 46, so this must change with either limit.
constexpr int kWaveShift = 46;
// Seventeen bits, up to 131071, fill the key as far as bit 62. add() checks a wave against this
// before shifting it.
constexpr int kMaxWave = (1 << 17) - 1;

// The classification questions crossed in a breakdown of their own: plant and shift, the crew a
// supervisor leads.
const std::pair<QString, QString> kCrossed[] = {
    {QStringLiteral("Planta"), QStringLiteral("Turno")},
};

// The counts of values 1..5 of one item from an atom's or a group's sums.
Distribution& addItem(Distribution& d, const std::vector<long long>& sums, int item) {
    // An item has six slots, one for each answer value from 0 to 5. Slot 0 is left out, so it
    // enters no base and no mean. For item 2 the counts come from slots 13 to 17.
    for (std::size_t v = 1; v <= 5; ++v)
        d.counts[v - 1] += static_cast<int>(sums[static_cast<std::size_t>(item) * 6 + v]);
    return d;
}

} // namespace

// Counts answers, not people. For a topic's total the two differ: four questions fully answered by
// 10 people give a base of 40, while the respondents stay 10.
int Distribution::base() const {
    int total = 0;
    for (int c : counts)
        total += c;
    return total;
}
int Distribution::unfavourable() const {
    return counts[0] + counts[1];
}
int Distribution::neutral() const {
    return counts[2];
}
// Values 4 and 5. Counts of 1, 0, 2, 3 and 4 give 7 here, against 1 unfavourable and 2 neutral.
int Distribution::favourable() const {
    return counts[3] + counts[4];
}
// A fraction of the base, not a percentage: 7 answers of 10 give 0.7. An empty distribution gives
// 0 instead of dividing by zero.
double Distribution::share(int count) const {
    const int b = base();
    return b == 0 ? 0.0 : static_cast<double>(count) / b;
}
// Weights each count by its value: counts of 1, 0, 2, 3 and 4 add up to 1 + 0 + 6 + 12 + 20 = 39.
long long Distribution::sum() const {
    long long total = 0;
    for (int v = 1; v <= 5; ++v)
        total += static_cast<long long>(v) * counts[static_cast<std::size_t>(v - 1)];
    return total;
}
// With a sum of 39 over 10 answers this is 3.9. The 0 of an empty distribution lies below 1, the
// lowest mean real answers can give, so the two cannot be confused.
double Distribution::mean() const {
    const int b = base();
    return b == 0 ? 0.0 : static_cast<double>(sum()) / b;
}

namespace {

// How much of the Id names its workstation: up to its last "-", or all of it.
qsizetype workstationLength(QStringView id) {
    // Searches from the end, so the last hyphen decides, and counts it in the length: "M2-07"
    // gives 3, which leaves "M2-". Working on a view lets add() compare names without building a
    // string for each row.
    for (qsizetype at = id.size(); at > 0; --at) {
        if (id[at - 1] == QLatin1Char('-'))
            return at;
    }
    // Reached when there is no hyphen, and for an empty Id, which gives 0.
    return id.size();
}

} // namespace

QString workstationOf(const QString& id) {
    return id.left(workstationLength(id));
}

bool saysNothing(const QString& comment) {
    // The text is compared only after plainWords() has normalised it, so each entry of the set has
    // to be written in the form that function returns or it will never match.
    const QString words = plainWords(comment);
    static const QSet<QString> nothing = {QStringLiteral("sin comentarios"),
                                          QStringLiteral("sin comentario"),
                                          QStringLiteral("ningun comentario"),
                                          QStringLiteral("ninguno"),
                                          QStringLiteral("ninguna"),
                                          QStringLiteral("nada"),
                                          QStringLiteral("no"),
                                          QStringLiteral("n a"),
                                          QStringLiteral("na"),
                                          QStringLiteral("no aplica"),
                                          QStringLiteral("nada que comentar")};
    // A comment left with no words at all says nothing either.
    return words.isEmpty() || nothing.contains(words);
}

namespace {

// The engagement topic's answer columns, and every other agreement question with its column.
EngagementTables engagementTables(const survey::Questionnaire& questionnaire) {
    std::vector<int> engagement;
    std::vector<std::pair<const survey::Question*, int>> others;
    for (const survey::Page& page : questionnaire.pages()) {
        for (const survey::Question& question : page.questions) {
            // Only agreement questions enter the engagement tables; group, service and comment
            // questions are passed over.
            if (question.kind != survey::QuestionKind::Scale)
                continue;
            // The position among the keys is also the index into the answers that add() receives,
            // so one column number serves both.
            const auto column = static_cast<int>(questionnaire.keys().indexOf(question.key));
            if (page.name == QStringView(kEngagementPage))
                engagement.push_back(column);
            else
                others.emplace_back(&question, column);
        }
    }
    // The second list holds pointers to questions inside the questionnaire's pages, so those pages
    // have to outlive whatever uses them.
    return EngagementTables(std::move(engagement), std::move(others));
}

} // namespace

// Works out the whole layout once: which columns to check, and where each group, topic, item and
// service stands. A questionnaire that does not fit the key or the checks stops construction with
// a logic_error, so add() need not test for it. The engagement tables are built from
// questionnaire_, which must therefore be declared before engagement_ in the class.
Tally::Tally(bool keepComments)
    : keepComments_(keepComments), questionnaire_(survey::Questionnaire::instance()),
      engagement_(engagementTables(questionnaire_)) {
    const QStringList& keys = questionnaire_.keys();
    auto columnOf = [&](const QString& key) {
        const qsizetype column = keys.indexOf(key);
        if (column < 0 || column >= schema::kAnswerColumnCount + schema::kCommentColumnCount)
            throw std::logic_error("a question without its column");
        return static_cast<int>(column);
    };
    for (const survey::Question* question : questionnaire_.radioQuestions()) {
        // One bit per permitted answer value, so that add() checks an answer with a single test.
        // Codes 1, 2 and 5 give 2 + 4 + 32 = 38.
        std::uint32_t valid = 0;
        for (const Code& code : codesOf(*question)) {
            // A value outside 0 to 31 has no bit in a 32-bit mask, and shifting by it would be
            // undefined.
            if (code.value < 0 || code.value > 31)
                throw std::logic_error("an answer value beyond the checked range");
            valid |= std::uint32_t{1} << code.value;
        }
        checked_.append({columnOf(question->key), question, valid});
    }

    for (const survey::Page& page : questionnaire_.pages()) {
        for (const survey::Question& question : page.questions) {
            switch (question.kind) {
            case survey::QuestionKind::Choice: {
                int highest = 0;
                for (const survey::Option& option : question.options)
                    highest = std::max(highest, option.value);
                // A group value gets five bits of the key, so 31 is the largest that does not
                // spill into the next dimension.
                if (highest > 31)
                    throw std::logic_error("a group value beyond an atom's key");
                // The last field is the number of possible values counted from 0, hence one more
                // than the highest.
                dimensions_.append({&question, columnOf(question.key), highest + 1});
                break;
            }
            case survey::QuestionKind::Scale:
                // A page becomes a topic at its first agreement question, so pages without any
                // make no topic. Comparing with the last topic is enough because the questions
                // come page by page.
                if (topics_.isEmpty() || topics_.last().page != &page)
                    topics_.append(Topic{&page, {}});
                // The item's number is the size before the append below. It indexes scaleColumns_,
                // scaleQuestions_ and the item slots of the sums, so the two lists must grow
                // together.
                topics_.last().items.append(static_cast<int>(scaleColumns_.size()));
                scaleColumns_.append(columnOf(question.key));
                scaleQuestions_.append(&question);
                break;
            case survey::QuestionKind::Service:
                serviceColumns_.append(columnOf(question.key));
                serviceQuestions_.append(&question);
                break;
            case survey::QuestionKind::Comment:
                commentQuestions_.append(&question);
                break;
            }
        }
    }
    if (dimensions_.size() > static_cast<qsizetype>(kMaxDimensions))
        throw std::logic_error("more classification questions than an atom's key can hold");
    // Turns the crossed keys into dimension indexes. This has to follow the loop above, which
    // fills dimensions_. The order within a pair matters: the first question comes first in
    // crossedValue() and in the group's caption.
    for (const auto& [first, second] : kCrossed) {
        auto indexOf = [&](const QString& key) {
            for (qsizetype d = 0; d < dimensions_.size(); ++d) {
                if (dimensions_[d].question->key == key)
                    return d;
            }
            // A crossed key that matches no classification question stops construction, rather
            // than leaving a breakdown silently out.
            throw std::logic_error("a crossed breakdown of a question that is not a group");
        };
        crossings_.append({indexOf(first), indexOf(second)});
    }
    // The topics answered are a 16-bit mask in the key; one more topic would overlap the wave and
    // merge or split atoms wrongly.
    if (topics_.size() > kMaxTopics)
        throw std::logic_error("more topics than an atom's key can hold");
    // One entry per comment question, made here because add() indexes both lists directly.
    comments_.resize(commentQuestions_.size());
    commentCounts_.resize(commentQuestions_.size());
}

// An atom's sums are one flat vector: six slots per item, then one per topic, then three per
// service. With 20 items, 4 topics and 3 services, the topics start at 120, the services at 124,
// and the size is 133.
std::size_t Tally::topicOffset() const {
    return static_cast<std::size_t>(scaleColumns_.size()) * 6;
}
std::size_t Tally::serviceOffset() const {
    return topicOffset() + static_cast<std::size_t>(topics_.size());
}
// Each atom's vector and each total in Figures have this size, which is why they can be added slot
// by slot.
std::size_t Tally::sumsSize() const {
    return serviceOffset() + static_cast<std::size_t>(serviceColumns_.size()) * 3;
}

// Takes in one response, or sets it aside as damaged. The wave is the number of the release that
// first counted it, or 0 when none has yet.
void Tally::add(const QString& id, std::span<const int> answers, const QString& comment,
                const QString& comment2, int wave) {
    // Both argument checks throw before any member changes, so a rejected call leaves the tally as
    // it was.
    if (answers.size() != static_cast<std::size_t>(schema::kAnswerColumnCount))
        throw std::invalid_argument("a response has one value per answer column");
    if (wave < 0 || wave > kMaxWave)
        throw std::invalid_argument("a publication number out of range");
    bool damaged = false;
    for (const Checked& checked : checked_) {
        const int value = answers[static_cast<std::size_t>(checked.column)];
        // The range is tested before the shift, which is undefined for a negative value or one
        // above 31.
        if (value < 0 || value > 31 || !(checked.valid & (std::uint32_t{1} << value))) {
            // The loop goes on after a bad value, so a row with three of them is listed three
            // times here but counted once in damagedRows_.
            damaged_.append({id, checked.question->key, value});
            damaged = true;
        }
    }
    // A damaged row adds nothing to the figures, not even to the number of responses. Returning
    // here also matters for the code below, which uses answers as offsets into the sums.
    if (damaged) {
        ++damagedRows_;
        return;
    }
    ++responses_;

    // The atom: each group, the topics answered, the wave.
    quint64 key = 0;
    const auto dimensions = static_cast<std::size_t>(dimensions_.size());
    for (std::size_t d = 0; d < dimensions; ++d) {
        const auto value = static_cast<quint64>(
            answers[static_cast<std::size_t>(dimensions_[static_cast<qsizetype>(d)].column)]);
        // Each dimension has its own five bits: values 3 and 2 in the first two give 3 + 2 * 32 =
        // 67.
        key |= value << (5 * d);
    }
    unsigned topicsAnswered = 0;
    const QList<Topic>& topics = topics_;
    const QList<int>& scaleColumns = scaleColumns_;
    for (qsizetype t = 0; t < topics.size(); ++t) {
        for (int item : topics[t].items) {
            // One answered question is enough to count the person among the topic's respondents.
            // With the first and third topics answered, the mask is 1 + 4 = 5.
            if (answers[static_cast<std::size_t>(scaleColumns[item])] != kNotAsked) {
                topicsAnswered |= 1U << t;
                break;
            }
        }
    }
    // 30 is the six dimensions times five bits, whatever number of them the questionnaire uses.
    key |= static_cast<quint64>(topicsAnswered) << 30;
    key |= static_cast<quint64>(wave) << kWaveShift;
    auto found = atomIndex_.constFind(key);
    // The first response with this key creates the atom. Its groups, topics and wave are fixed
    // then, since every later response with the same key shares them.
    if (found == atomIndex_.constEnd()) {
        Atom atom;
        for (std::size_t d = 0; d < dimensions; ++d)
            atom.groups.push_back(
                answers[static_cast<std::size_t>(dimensions_[static_cast<qsizetype>(d)].column)]);
        // A crossed group is a union of whole atoms: one more group of each.
        for (const Crossing& crossing : crossings_)
            atom.groups.push_back(
                crossedValue(atom.groups[static_cast<std::size_t>(crossing.first)],
                             atom.groups[static_cast<std::size_t>(crossing.second)]));
        // The answered topics also settle which populations the atom belongs to: everyone, and
        // those who answered each topic.
        atom.topics = topicsAnswered;
        atom.wave = wave;
        atoms_.push_back({atom, std::vector<long long>(sumsSize(), 0)});
        // The index holds positions, not pointers, because atoms_ moves its elements when it
        // grows.
        found = atomIndex_.insert(key, static_cast<int>(atoms_.size() - 1));
    }
    AtomSums& atom = atoms_[static_cast<std::size_t>(*found)];
    ++atom.atom.respondents;
    // The pointer is good only within this call, as a later new atom may reallocate atoms_.
    long long* sums = atom.sums.data();
    for (qsizetype item = 0; item < scaleColumns.size(); ++item)
        ++sums[item * 6 + answers[static_cast<std::size_t>(scaleColumns[item])]];
    // Counts people per topic. This cannot be recovered from the item slots, which count answers
    // and would count one person several times.
    for (qsizetype t = 0; t < topics_.size(); ++t) {
        if (topicsAnswered & (1U << t))
            ++sums[topicOffset() + static_cast<std::size_t>(t)];
    }
    const QList<int>& serviceColumns = serviceColumns_;
    const std::size_t services = serviceOffset();
    // The answer itself picks one of the service's three slots, the same offsets that kAdequate,
    // kInadequate and kNotApplicable name when the sums are read.
    for (qsizetype s = 0; s < serviceColumns.size(); ++s)
        ++sums[services + static_cast<std::size_t>(s) * 3 +
               static_cast<std::size_t>(answers[static_cast<std::size_t>(serviceColumns[s])])];

    engagement_.add(answers, wave);
    // A workstation's rows mostly come one after another: its name is made once for them.
    if (QStringView(id).left(workstationLength(id)) != lastWorkstation_)
        lastWorkstation_ = workstationOf(id);
    // Kept per wave, so that a report can count just the rows its release includes.
    ++workstations_[lastWorkstation_][wave];
    const QString* texts[] = {&comment, &comment2};
    // There are two comment texts per response, so no more than two comment questions are read,
    // and fewer if the questionnaire has fewer.
    for (qsizetype c = 0; c < commentQuestions_.size() && c < 2; ++c) {
        if (saysNothingOf(*texts[c]))
            continue;
        // The number is kept even when the texts are not, so a report can still say how many
        // comments there were.
        ++commentCounts_[c][wave];
        if (keepComments_)
            comments_[c].append({texts[c]->trimmed(), wave});
    }
}

// Remembers the verdict for each exact text, before any normalising, so that repeated comments
// skip the work of saysNothing().
bool Tally::saysNothingOf(const QString& comment) {
    // Most comments are one of a few texts ("Sin Comentarios" above all): each is looked at once.
    constexpr qsizetype kRemembered = 4096;
    const auto known = saysNothing_.constFind(comment);
    if (known != saysNothing_.constEnd())
        return *known;
    // The memory is emptied when it reaches its limit, which bounds its size. Nothing depends on
    // it but speed: a forgotten text is simply judged again.
    if (saysNothing_.size() >= kRemembered)
        saysNothing_.clear();
    const bool nothing = saysNothing(comment);
    saysNothing_.insert(comment, nothing);
    return nothing;
}

// Copies the atoms without their sums: the audit decides from groups, topics, waves and numbers of
// people, not from the answers.
std::vector<Atom> Tally::atoms() const {
    std::vector<Atom> result;
    result.reserve(atoms_.size());
    for (const AtomSums& atom : atoms_)
        result.push_back(atom.atom);
    return result;
}

// The figures of groups as they stood at each release: sums over the atoms each counted.
class Tally::Figures {
public:
    // Holds references to the tally and the releases, so both must outlive it. Neither may change
    // while it is used, or the remembered sums would no longer match.
    Figures(const Tally& tally, const std::vector<Release>& releases, bool published)
        : tally_(tally), releases_(releases), published_(published) {}

    // Whether the atom is counted in release j (1-based).
    bool counted(const Atom& atom, int j) const {
        // A response in no earlier release counts only in the last one, and only if this report
        // added it. Otherwise the last release is an old one that never included it.
        if (atom.wave == 0)
            return published_ && j == static_cast<int>(releases_.size());
        // A response counts in the release of its wave and in all later ones: wave 2 is left out
        // of release 1 and counted in 2, 3 and so on.
        return atom.wave <= j;
    }
    // Whether the atom is counted in the latest release; before any, every atom.
    bool present(const Atom& atom) const {
        return atom.wave != 0 || published_ || releases_.empty();
    }

    // The dimension may also be a crossing, because an atom's groups list the crossed values after
    // the plain ones.
    static bool inGroup(const Atom& atom, const std::optional<GroupKey>& group) {
        return !group || atom.groups[static_cast<std::size_t>(group->dimension)] == group->value;
    }

    // The last release, up to `upTo` where given, that showed the group (everyone when none) of
    // the population; 0: never.
    int lastRelease(int population, const std::optional<GroupKey>& group, int upTo = 0) const {
        // An upTo of 0 means no limit, not "nothing", so a caller whose limit may be 0 has to test
        // for that first.
        const int from = upTo > 0 ? upTo : static_cast<int>(releases_.size());
        for (int j = from; j >= 1; --j) {
            // Releases are numbered from 1 but stored from 0. Population 0 is everyone and 1 + t
            // those who answered topic t.
            const PopulationRelease& release =
                releases_[static_cast<std::size_t>(j - 1)]
                    .populations[static_cast<std::size_t>(population)];
            // The binary search needs each release's groups to be sorted in the order of GroupKey.
            if (release.published && (!group || std::binary_search(release.groups.begin(),
                                                                   release.groups.end(), *group)))
                return j;
        }
        return 0;
    }

    // The group's sums as counted in release j.
    const std::vector<long long>& sums(const std::optional<GroupKey>& group, int j) {
        // Everyone is stored under dimension -1, which no group uses. The population is not in the
        // key, because one vector holds the item, topic and service slots together.
        const auto key =
            std::make_tuple(group ? group->dimension : -1, group ? group->value : 0, j);
        auto it = memo_.find(key);
        if (it != memo_.end())
            return it->second;
        std::vector<long long> total(tally_.sumsSize(), 0);
        for (const AtomSums& atom : tally_.atoms_) {
            if (!inGroup(atom.atom, group) || !counted(atom.atom, j))
                continue;
            for (std::size_t i = 0; i < total.size(); ++i)
                total[i] += atom.sums[i];
        }
        // Callers keep references to these vectors while asking for others. A std::map leaves its
        // elements in place on insertion, so those references stay good.
        return memo_.emplace(key, std::move(total)).first->second;
    }

    // Respondents of the population in the group: counted in release j, or present now (j 0).
    long long respondents(int population, const std::optional<GroupKey>& group, int j) const {
        // Sums whole atoms. A person belongs to just one atom, so nobody is counted twice.
        long long n = 0;
        for (const AtomSums& atom : tally_.atoms_) {
            if (inGroup(atom.atom, group) && atom.atom.inPopulation(population) &&
                (j == 0 ? present(atom.atom) : counted(atom.atom, j)))
                n += atom.atom.respondents;
        }
        return n;
    }

    // True when responses that have arrived are left out of the group's figure of release j.
    bool retained(int population, const std::optional<GroupKey>& group, int j) const {
        // Compares all responses in hand, waiting ones included, with those release j counted. If
        // 12 have arrived and the release counted 10, the figure is marked as retained.
        long long arrived = 0;
        for (const AtomSums& atom : tally_.atoms_) {
            if (inGroup(atom.atom, group) && atom.atom.inPopulation(population))
                arrived += atom.atom.respondents;
        }
        return respondents(population, group, j) != arrived;
    }

private:
    const Tally& tally_;
    const std::vector<Release>& releases_;
    bool published_;
    std::map<std::tuple<int, int, int>, std::vector<long long>> memo_;
};

namespace {

// The number in each pair changes meaning: the wave on the way in, how often the text occurs on
// the way out.
QList<std::pair<QString, int>> sortedComments(const QList<std::pair<QString, int>>& texts) {
    // Identical texts once, with their number.
    QHash<QString, int> counts;
    QStringList distinct;
    for (const auto& [text, wave] : texts) {
        // A new hash entry starts at 0, so a text is listed at its first occurrence and only
        // counted after that.
        if (counts[text]++ == 0)
            distinct.append(text);
    }
    // Alphabetical in Spanish, so that the list says nothing about who wrote what when; equal
    // texts under the collation fall back to their code points.
    QCollator collator{QLocale(QLocale::Spanish, QLocale::Spain)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sort keys are made once per text, as the collation rules are costly to apply again at every
    // comparison. The index beside each key leads back to its text.
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(static_cast<std::size_t>(distinct.size()));
    for (qsizetype i = 0; i < distinct.size(); ++i)
        keys.emplace_back(collator.sortKey(distinct[i]), i);
    // The fallback to code points makes the order complete, since the texts are all different. The
    // result then does not depend on the order in which they arrived.
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        return order != 0 ? order < 0 : distinct[a.second] < distinct[b.second];
    });
    QList<std::pair<QString, int>> sorted;
    sorted.reserve(distinct.size());
    for (const auto& key : keys)
        sorted.append({distinct[key.second], counts.value(distinct[key.second])});
    return sorted;
}

// How a hidden group or cell reads: nobody, fewer than the minimum, or hidden to protect others.
Suppression hiddenAs(long long present, int minGroup) {
    // An empty group has nobody to protect, so its zero is shown. With a minimum of 5, 3 people
    // read as Small and 8 as Complement.
    if (present == 0)
        return Suppression::Shown;
    return present < minGroup ? Suppression::Small : Suppression::Complement;
}

} // namespace

// The services of everyone, or of a group, as their last release showed it.
// HR knows who claims a service (it pays the school reimbursement), so a service's raters are a
// population of their own. Its site figures may be shown as of the last publication up to which
// the raters each publication first counted are none or at least the minimum; a later
// publication keeps them as of that one. Otherwise a wave with one new claimant gave that
// person's rating by the change it made. (Its "No aplica" count is the claimants' complement,
// which HR knows.)
int Tally::serviceRelease(qsizetype service, const std::vector<Release>& releases, bool published,
                          int minGroup) const {
    const std::size_t at = serviceOffset() + static_cast<std::size_t>(service) * 3;
    // Tries the newest release first and returns the first that holds, so a service's figures are
    // as recent as the rule allows. 0 means that none does.
    for (int j = static_cast<int>(releases.size()); j >= 1; --j) {
        const bool last = published && j == static_cast<int>(releases.size());
        std::vector<Atom> counted;
        std::vector<long long> raters;
        for (const AtomSums& atom : atoms_) {
            // The same rule as Figures::counted(): wave 0 belongs only to a release just added,
            // other waves to their own release and later ones.
            if (atom.atom.wave == 0 ? !last : atom.atom.wave > j)
                continue;
            counted.push_back(atom.atom);
            counted.back().groups.clear(); // the site's figures only
            // Must stay in step with counted, since the two lists are passed as parallel. Only
            // those who rated the service are raters; "No aplica" is left out.
            raters.push_back(atom.sums[at + kAdequate] + atom.sums[at + kInadequate]);
        }
        // The check sees the history as it stood at release j, without anything released later.
        const std::vector<Release> upTo(releases.begin(), releases.begin() + j);
        if (partHolds(counted, raters, upTo, minGroup))
            return j;
    }
    return 0;
}

QList<ServiceFigures> Tally::serviceFigures(Figures& figures, const std::optional<GroupKey>& group,
                                            const Rules& rules,
                                            const std::vector<int>& releases) const {
    QList<ServiceFigures> result;
    // Services are figures of everyone in the group, so population 0 decides which release showed
    // it.
    const int shown = figures.lastRelease(0, group);
    for (qsizetype s = 0; s < serviceQuestions_.size(); ++s) {
        const int allowed = releases[static_cast<std::size_t>(s)];
        // The figure of the latest publication that showed the group and may show the service.
        const int j = std::min(shown, allowed) > 0
                          ? figures.lastRelease(0, group, std::min(shown, allowed))
                          : 0;
        // The last field tells that the service's figure is older than the group's own, or missing
        // although the group is shown.
        ServiceFigures service{serviceQuestions_[s], std::nullopt, allowed, j < shown};
        if (j > 0) {
            const std::vector<long long>& sums = figures.sums(group, j);
            const std::size_t at = serviceOffset() + static_cast<std::size_t>(s) * 3;
            const ServiceCounts counts{static_cast<int>(sums[at + kAdequate]),
                                       static_cast<int>(sums[at + kInadequate]),
                                       static_cast<int>(sums[at + kNotApplicable])};
            // The base, not the group's size, has to reach the minimum.
            if (counts.base() >= rules.minGroup)
                service.figures = counts;
        }
        result.append(service);
    }
    return result;
}

// A topic and its questions, for those of everyone or of a group who answered it, as its last
// release showed them.
TopicFigures Tally::topicFigures(Figures& figures, qsizetype t,
                                 const std::optional<GroupKey>& group, const Rules& rules) const {
    const int population = 1 + static_cast<int>(t);
    TopicFigures topic{topics_[t].page, std::nullopt, std::nullopt, {}, false};
    const int j = figures.lastRelease(population, group);
    // Stays null when no release showed the topic. The questions are still listed below, but
    // without figures.
    const std::vector<long long>* sums = j > 0 ? &figures.sums(group, j) : nullptr;
    Distribution total;
    for (int item : topics_[t].items) {
        QuestionFigures question{scaleQuestions_[item], std::nullopt, std::nullopt};
        if (sums) {
            Distribution d;
            addItem(d, *sums, item);
            // A person gives at most one answer to a question, so here answers and people are the
            // same number.
            d.respondents = d.base();
            addItem(total, *sums, item);
            question.respondents = d.respondents;
            if (d.respondents >= rules.minGroup)
                question.figures = d;
        }
        topic.questions.append(question);
    }
    if (sums) {
        // Taken from the topic's own slot: the total adds up the answers to several questions, so
        // its base would overstate the people.
        total.respondents = static_cast<int>((*sums)[topicOffset() + static_cast<std::size_t>(t)]);
        topic.respondents = total.respondents;
        if (total.respondents >= rules.minGroup)
            topic.figures = total;
        topic.retained = figures.retained(population, group, j);
    }
    return topic;
}

// Builds the site's report. The order matters: the audit settles the release, the release list is
// completed, and only then can Figures be made and anything counted.
Report Tally::report(const Rules& rules, const StaffList& staff,
                     const std::vector<Release>& history) const {
    checkRules(rules);
    const std::vector<Atom> atomList = atoms();
    const AuditResult decision = audit(atomList, history, populations(), rules.minGroup,
                                       static_cast<int>(dimensions_.size()));
    bool newcomers = false;
    for (const Atom& atom : atomList)
        newcomers = newcomers || atom.wave == 0;

    Report report;
    report.rules = rules;
    report.releases = history;
    // A release is added only if the audit allows it and it brings something: new responses, a
    // first release or a changed decision. Running the report again on unchanged data therefore
    // adds none.
    if (decision.publishes &&
        (newcomers || history.empty() || decision.release != history.back())) {
        report.releases.push_back(decision.release);
        report.published = true;
    }
    report.damagedRows = damagedRows_;
    // Created after the push above, because it refers to the report's own list and takes its size
    // as the number of the last release.
    Figures figures(*this, report.releases, report.published);

    // Everyone: the total, the workstations, the services and the comments.
    const int everyone = figures.lastRelease(0, std::nullopt);
    report.anyShown = everyone > 0;
    // Before anything is published, the number of responses is all a report shows.
    report.responses = everyone > 0
                           ? static_cast<int>(figures.respondents(0, std::nullopt, everyone))
                           : responses_;
    // Responses accepted but not in the figures shown: with 120 taken in and 112 counted, 8 are
    // waiting.
    report.waiting = responses_ - report.responses;
    report.waitingFor = report.waiting > 0 || !report.anyShown ? decision.waitingFor : 0;
    if (everyone > 0) {
        QList<int> counts;
        for (auto it = workstations_.constBegin(); it != workstations_.constEnd(); ++it) {
            int n = 0;
            for (auto wave = it.value().constBegin(); wave != it.value().constEnd(); ++wave) {
                // Rows of wave 0 count only when this report has just released them and everyone's
                // figures come from that release.
                if (wave.key() != 0
                        ? wave.key() <= everyone
                        : report.published && everyone == static_cast<int>(report.releases.size()))
                    n += wave.value();
            }
            // A workstation whose rows are all still waiting is not listed, as its name alone
            // would reveal that they had arrived.
            if (n > 0) {
                report.workstations.append({it.key(), n, Suppression::Shown});
                counts.append(n);
            }
        }
        // Hidden in the order of their names as text, as every report before chose among equals,
        // then listed in the order a reader counts them: M2- before M10-.
        const QList<Suppression> hidden = suppress(counts, rules.minGroup);
        for (qsizetype w = 0; w < counts.size(); ++w) {
            report.workstations[w].suppression = hidden[w];
            if (hidden[w] != Suppression::Shown)
                report.workstations[w].respondents.reset();
        }
        QCollator numeric{QLocale(QLocale::Spanish, QLocale::Spain)};
        numeric.setNumericMode(true);
        // A stable sort keeps the order by text for names the numeric comparison finds equal.
        std::stable_sort(report.workstations.begin(), report.workstations.end(),
                         [&](const Workstation& a, const Workstation& b) {
                             return numeric.compare(a.name, b.name) < 0;
                         });
    }
    // Figures::counted() for a bare wave, used for comments and drivers, which are stored by wave
    // and not in atoms.
    const auto countedIn = [&](int wave, int j) {
        return wave != 0 ? wave <= j
                         : report.published && j == static_cast<int>(report.releases.size());
    };

    // Worked out once for the whole site. Each is stored with its service, where area() finds it
    // again.
    std::vector<int> serviceReleases;
    for (qsizetype s = 0; s < serviceQuestions_.size(); ++s)
        serviceReleases.push_back(
            serviceRelease(s, report.releases, report.published, rules.minGroup));
    report.services = serviceFigures(figures, std::nullopt, rules, serviceReleases);

    for (qsizetype c = 0; c < commentQuestions_.size(); ++c) {
        CommentList list{commentQuestions_[c], std::nullopt, std::nullopt, std::nullopt};
        if (everyone > 0) {
            int count = 0;
            for (auto it = commentCounts_[c].constBegin(); it != commentCounts_[c].constEnd(); ++it)
                count += countedIn(it.key(), everyone) ? it.value() : 0;
            // The number of comments is given even when there are too few of them, or none kept,
            // to list the texts.
            list.count = count;
            if (keepComments_ && count >= rules.minComments) {
                QList<std::pair<QString, int>> texts;
                for (const auto& comment : comments_[c]) {
                    if (countedIn(comment.second, everyone))
                        texts.append(comment);
                }
                list.comments = sortedComments(texts);
                // Themes are formed from the merged list, so identical comments arrive as one text
                // with its number.
                list.themes = ThemeList::builtIn(list.question->key).group(*list.comments);
            }
        }
        report.comments.append(list);
    }

    // Each topic, and its questions, for those who answered it.
    for (qsizetype t = 0; t < topics_.size(); ++t)
        report.topics.append(topicFigures(figures, t, std::nullopt, rules));
    // What goes along with engagement: over the respondents the site's figures count, from
    // topics published alike.
    if (everyone > 0) {
        // A topic whose last release is older counts other people than the site's figures do, and
        // so is marked as not alike.
        QList<bool> alike;
        for (qsizetype t = 0; t < topics_.size(); ++t)
            alike.append(figures.lastRelease(1 + static_cast<int>(t), std::nullopt) == everyone);
        report.drivers = engagement_.drivers(report.topics, alike,
                                             [&](int wave) { return countedIn(wave, everyone); });
    }

    // Each classification question, then each crossing of two: its groups' respondents, and each
    // topic in each group.
    for (qsizetype d = 0; d < dimensions_.size() + crossings_.size(); ++d) {
        Breakdown breakdown{nullptr, {}, {}};
        // Runs parallel to breakdown.groups: keys[g] is the group at position g. The loops below
        // depend on it.
        QList<GroupKey> keys;
        if (d < dimensions_.size()) {
            breakdown.dimension = dimensions_[d].question;
            for (const Code& code : codesOf(*breakdown.dimension)) {
                Group group{code.value, reportCaption(code.label), std::nullopt, Suppression::Shown,
                            headcountOf(staff, breakdown.key(), code.value)};
                breakdown.groups.append(group);
                // Groups come from the question's codes, not from the responses, so one that
                // nobody chose is still listed, with 0.
                keys.append({static_cast<int>(d), code.value});
            }
        } else {
            const Crossing& crossing = crossings_[d - dimensions_.size()];
            breakdown.dimension = dimensions_[crossing.first].question;
            breakdown.across = dimensions_[crossing.second].question;
            for (const Code& first : codesOf(*breakdown.dimension)) {
                for (const Code& second : codesOf(*breakdown.across)) {
                    Group group{first.value,
                                reportCaption(first.label) + QStringLiteral(" · ") +
                                    reportCaption(second.label),
                                std::nullopt, Suppression::Shown,
                                headcountOf(staff, breakdown.key(),
                                            crossedValue(first.value, second.value))};
                    group.acrossValue = second.value;
                    breakdown.groups.append(group);
                    // Here d is the number of dimensions plus the crossing's position, which is
                    // also where add() put the crossed value among an atom's groups.
                    keys.append({static_cast<int>(d), crossedValue(first.value, second.value)});
                }
            }
        }
        for (qsizetype g = 0; g < breakdown.groups.size(); ++g) {
            Group& group = breakdown.groups[g];
            const int j = figures.lastRelease(0, keys[g]);
            if (j > 0) {
                group.respondents = static_cast<int>(figures.respondents(0, keys[g], j));
                // Shown groups keep the count of the release that last showed them, and this flag
                // tells when more have arrived since.
                group.retained = figures.retained(0, keys[g], j);
            } else {
                const long long present = figures.respondents(0, keys[g], 0);
                group.suppression = hiddenAs(present, rules.minGroup);
                // Only a true zero is written. Otherwise the count stays unset and the suppression
                // gives the reason.
                if (present == 0)
                    group.respondents = 0;
            }
        }
        for (qsizetype t = 0; t < topics_.size(); ++t) {
            const int population = 1 + static_cast<int>(t);
            // One list per topic, with one cell per group in the order of the groups. area() picks
            // out columns by these positions.
            QList<Cell> cells;
            for (const GroupKey& key : keys) {
                Cell cell{std::nullopt, Suppression::Shown, std::nullopt, false};
                // A cell is judged for the topic's own population, so it can be shown or hidden
                // independently of the group's count above.
                const int j = figures.lastRelease(population, key);
                if (j > 0) {
                    const std::vector<long long>& sums = figures.sums(key, j);
                    Distribution dist;
                    for (int item : topics_[t].items)
                        addItem(dist, sums, item);
                    dist.respondents =
                        static_cast<int>(sums[topicOffset() + static_cast<std::size_t>(t)]);
                    cell.respondents = dist.respondents;
                    // With no respondents the cell keeps its 0 but gets no distribution, since
                    // there is nothing to average.
                    if (dist.respondents > 0)
                        cell.figures = dist;
                    cell.retained = figures.retained(population, key, j);
                } else {
                    const long long present = figures.respondents(population, key, 0);
                    cell.suppression = hiddenAs(present, rules.minGroup);
                    if (present == 0)
                        cell.respondents = 0;
                }
                cells.append(cell);
            }
            breakdown.cells.append(cells);
        }
        report.breakdowns.append(breakdown);
    }
    return report;
}

// Builds the page of one group from a finished site report. It makes no audit of its own: rules,
// releases and the published flag are copied, so the page counts the same responses as the site.
// Both indexes must be within the site's lists.
Report Tally::area(const std::shared_ptr<const Report>& site, qsizetype breakdown,
                   qsizetype group) const {
    const Breakdown& of = site->breakdowns.at(breakdown);
    const Group& chosen = of.groups.at(group);
    const auto dimensions = dimensions_.size();
    // The breakdown's index serves as the dimension, as crossings follow the single questions in
    // both lists.
    const GroupKey key{static_cast<int>(breakdown),
                       breakdown < dimensions ? chosen.value
                                              : crossedValue(chosen.value, chosen.acrossValue)};
    Report report;
    report.rules = site->rules;
    report.releases = site->releases;
    report.published = site->published;
    report.noLedger = site->noLedger;
    // The shared pointer to the site's report is kept in the area, so that report lives at least
    // as long as this one.
    report.area = Area{breakdown, group, breakdownName(of) + u' ' + chosen.caption, chosen, site};
    Figures figures(*this, report.releases, report.published);
    const int everyone = figures.lastRelease(0, key);
    // A group whose count is hidden may still have topics the publication shows (those who
    // answered them are another population): its page shows those, its count "reservado".
    report.responses = everyone > 0 ? chosen.respondents.value_or(0) : 0;
    // Reuses the limits found for the site instead of testing the group on its own, so no service
    // here is newer than on the site's page.
    std::vector<int> serviceReleases;
    for (const ServiceFigures& service : site->services)
        serviceReleases.push_back(service.release);
    report.services = serviceFigures(figures, key, report.rules, serviceReleases);
    for (qsizetype t = 0; t < topics_.size(); ++t)
        report.topics.append(topicFigures(figures, t, key, report.rules));
    // Either the group's count or one topic's figures is enough for a page.
    report.anyShown = report.responses > 0 ||
                      std::any_of(report.topics.begin(), report.topics.end(),
                                  [](const TopicFigures& t) { return t.figures.has_value(); });
    // Topics and services are cleared so that the page does not even list them; the area still
    // tells which group was asked for.
    if (!report.anyShown) {
        report.topics.clear();
        report.services.clear();
        return report;
    }
    // Comments are the site's only: their texts, compared between pages, would tell which small
    // group wrote one. Their number is left out with them.
    for (const survey::Question* question : commentQuestions_)
        report.comments.append({question, std::nullopt, std::nullopt, std::nullopt});

    // The crossed groups within a single question's group, as the site's page shows them.
    for (qsizetype c = 0; breakdown < dimensions && c < crossings_.size(); ++c) {
        const Crossing& crossing = crossings_[c];
        if (crossing.first != breakdown && crossing.second != breakdown)
            continue;
        const Breakdown& crossed = site->breakdowns.at(dimensions + c);
        Breakdown within{crossed.dimension, {}, {}, crossed.across};
        // One list per topic is needed before the cells are appended below.
        within.cells.resize(crossed.cells.size());
        for (qsizetype g = 0; g < crossed.groups.size(); ++g) {
            const Group& candidate = crossed.groups[g];
            // The chosen question may be either side of the crossing. For value 2 of the first
            // question, the groups kept are 2 with each value of the second.
            if ((crossing.first == breakdown ? candidate.value : candidate.acrossValue) !=
                chosen.value)
                continue;
            within.groups.append(candidate);
            // Groups and cells are copied together, which keeps their positions aligned. They keep
            // the site's hiding as well, so the page shows nothing the site withheld.
            for (qsizetype t = 0; t < crossed.cells.size(); ++t)
                within.cells[t].append(crossed.cells[t][g]);
        }
        report.breakdowns.append(within);
    }
    return report;
}

} // namespace sondix::results
