/*
 * Keeps the record of a survey's publications: which groups each one showed and the digests of the
 * responses it added. A ledger is loaded on construction from a file, from a document handed over,
 * or from an earlier place, and all three go through read(), which throws on content that does not
 * hold together. During a run the caller looks up responses by digest and takes the earlier
 * releases for the audit. updated() then returns the next document as bytes; storing them is the
 * caller's task.
 */
#include "sondix/results/publication/ledger.h"

#include "sondix/platform/error.h"
#include "sondix/platform/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace sondix::results {

namespace {

// Checked on reading, so that some other JSON file is not taken for a ledger.
const QString kMark = QStringLiteral("sondix-registro");
constexpr int kVersion = 1;

// The value of a hexadecimal digit (either case); -1 for anything else.
int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    // For example, 'c' gives 2 + 10 = 12.
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The bytes of a text of hexadecimal digits in pairs; empty, which no whole digest list of a
// non-empty text is, at anything else.
QByteArray fromHex(QStringView hex) {
    if (hex.size() % 2 != 0)
        return {};
    // Left unset because the loop fills every byte before the array is returned: "4f" becomes 4 *
    // 16 + 15 = 79.
    QByteArray bytes(hex.size() / 2, Qt::Uninitialized);
    char* out = bytes.data();
    for (qsizetype at = 0; at < hex.size(); at += 2) {
        const int high = hexDigit(hex[at].unicode());
        const int low = hexDigit(hex[at + 1].unicode());
        if (high < 0 || low < 0)
            return {};
        *out++ = static_cast<char>((high << 4) | low);
    }
    return bytes;
}

// Returns the error instead of throwing it, so the throw stays visible at the place of failure.
platform::Error ledgerError(const QString& name, const QString& why) {
    return platform::Error(QStringLiteral("The publication ledger %1 %2").arg(name, why));
}

} // namespace

QString accountLedgerPath(const QString& survey) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/sondix/registros/") + survey + QStringLiteral(".json");
}

// A source that is a folder holds the ledger itself; for a file, the ledger goes into the folder
// around it.
QString ledgerBesideData(const QString& firstSource, const QString& survey) {
    const QFileInfo data(platform::mapPath(firstSource));
    const QString folder = data.isDir() ? data.absoluteFilePath() : data.absolutePath();
    return folder + QStringLiteral("/registro-") + survey + QStringLiteral(".json");
}

// Opens a ledger kept as a file. The folder is made first because the lock file goes into it, and
// the lock is taken before the ledger is read, so that two reports cannot both start from the same
// state and overwrite each other's publication.
Ledger::Ledger(const QString& path, int populations, int dimensions, const QString& carriedFrom)
    : path_(path) {
    const QString name = QDir::toNativeSeparators(path);
    const auto fail = [&](const QString& why) { return ledgerError(name, why); };
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw fail(QStringLiteral("cannot be kept: its folder cannot be made"));
    lock_ = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    // A wait of 0 makes a second report fail at once instead of queueing.
    if (!lock_->tryLock(0)) {
        // This error means that another holder has the lock; the others are reported as a folder
        // that cannot be written.
        if (lock_->error() == QLockFile::LockFailedError)
            throw fail(QStringLiteral("is locked by another report being made; try again when it "
                                      "has finished"));
        throw fail(QStringLiteral("cannot be locked: its folder is not writable"));
    }
    if (info.exists())
        readFile(path, name, populations, dimensions);
    else
        carryOver(carriedFrom, populations, dimensions);
}

// Takes a ledger that the caller has already fetched, such as a server's. No lock is taken here,
// and the name serves as path() and in messages. No document means no ledger there yet, while an
// empty one is read and refused.
Ledger::Ledger(const QString& name, const std::optional<QByteArray>& document, int populations,
               int dimensions, const QString& carriedFrom)
    : path_(name) {
    if (document)
        read(*document, name, populations, dimensions);
    else
        carryOver(carriedFrom, populations, dimensions);
}

// path_ keeps naming the new place, so the next write goes there and the earlier file is only
// read. A set carriedFrom_ makes the caller's record() write the ledger even when nothing new is
// published.
void Ledger::carryOver(const QString& carriedFrom, int populations, int dimensions) {
    if (carriedFrom.isEmpty() || !QFileInfo::exists(carriedFrom))
        return;
    // The earlier place's ledger, carried over: its errors name it.
    carriedFrom_ = carriedFrom;
    readFile(carriedFrom, QDir::toNativeSeparators(carriedFrom), populations, dimensions);
}

void Ledger::readFile(const QString& read, const QString& name, int populations, int dimensions) {
    const auto fail = [&](const QString& why) { return ledgerError(name, why); };
    QFile file(read);
    // Opening alone would not do: the path must also be a regular file, not a folder.
    if (!QFileInfo(read).isFile() || !file.open(QIODevice::ReadOnly))
        throw fail(QStringLiteral("cannot be read: %1").arg(file.errorString()));
    // Parsed where the file is mapped, when it can be, instead of from a copy of it.
    const qint64 size = file.size();
    // An empty file cannot be mapped, so it goes through readAll() and is refused as damaged by
    // the parser.
    const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    // The array points straight into the mapping, which ends with file, so nothing kept after this
    // function may refer to text.
    const QByteArray text = mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped),
                                                             static_cast<qsizetype>(size))
                                   : file.readAll();
    // The parameter read hides the method of that name, hence this->.
    this->read(text, name, populations, dimensions);
}

// Checks and loads a whole document: mark and version first, then the publications, then their
// digests. Any mismatch throws, which ends the construction, so a half-loaded ledger is never
// used.
void Ledger::read(const QByteArray& text, const QString& name, int populations, int dimensions) {
    const auto fail = [&](const QString& why) { return ledgerError(name, why); };
    // Set for a carried-over ledger too, so such a survey does not count as one without a ledger.
    existed_ = true;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    const QJsonObject root = document.object();
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        root.value(QStringLiteral("registro")).toString() != kMark)
        throw fail(QStringLiteral("is damaged or not a ledger of sondix-report"));
    if (root.value(QStringLiteral("version")).toInt() != kVersion)
        throw fail(QStringLiteral("is of another version"));
    const auto corrupt = [&]() { return fail(QStringLiteral("is damaged")); };
    minGroup_ = root.value(QStringLiteral("minimo")).toInt();
    const QJsonArray publications = root.value(QStringLiteral("publicaciones")).toArray();
    const QJsonArray counted = root.value(QStringLiteral("respuestas")).toArray();
    // The two lists run in parallel: entry j of one describes the groups shown, entry j of the
    // other the responses added.
    if (minGroup_ < kLowestMinGroup || publications.size() != counted.size())
        throw corrupt();
    for (const auto& publication : publications) {
        const QJsonArray list =
            publication.toObject().value(QStringLiteral("poblaciones")).toArray();
        if (list.size() != populations)
            throw fail(QStringLiteral("is of another questionnaire"));
        Release release;
        for (const auto& population : list) {
            PopulationRelease shown;
            // Null stands for a population that was not published, while an empty array is one
            // published without groups; updated() writes the same distinction.
            if (!population.isNull()) {
                if (!population.isArray())
                    throw corrupt();
                shown.published = true;
                for (const auto& group : population.toArray()) {
                    const QJsonArray pair = group.toArray();
                    // A group of no breakdown would have the audit read past its atoms' groups.
                    if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble() ||
                        pair[0].toInt(-1) < 0 || pair[0].toInt(-1) >= dimensions)
                        throw corrupt();
                    shown.groups.push_back({pair[0].toInt(), pair[1].toInt()});
                }
                // Puts the groups in order whatever order the file had them in.
                std::sort(shown.groups.begin(), shown.groups.end());
            }
            release.populations.push_back(std::move(shown));
        }
        releases_.push_back(std::move(release));
    }
    // Each publication's responses: their SHA-256 digests in hex, one after another.
    for (qsizetype j = 0; j < counted.size(); ++j) {
        const QString hex = counted[j].toString();
        // A digest is 32 bytes, or 64 hex digits, so a text of 100 digits is refused.
        if (!counted[j].isString() || hex.size() % 64 != 0)
            throw corrupt();
        QByteArray bytes = fromHex(hex);
        // fromHex() returns nothing on a bad digit: for 128 digits, 0 * 2 differs from 128. An
        // empty text passes as a publication that added no responses.
        if (bytes.size() * 2 != hex.size())
            throw corrupt();
        waves_.reserve(waves_.size() + static_cast<std::size_t>(bytes.size() / 32));
        for (qsizetype at = 0; at < bytes.size(); at += 32) {
            // Publications are numbered from 1, which leaves 0 to mean not recorded. A digest met
            // twice, in one publication or in two, makes the ledger damaged.
            if (!waves_.insert(QByteArray::fromRawData(bytes.constData() + at, 32),
                               static_cast<int>(j + 1)))
                throw corrupt();
        }
        // Kept whole so that updated() can write the earlier lists out again in the same order.
        counted_.push_back(std::move(bytes));
    }
}

Ledger::~Ledger() = default;

// Builds the document from the report's releases and the digests loaded here plus the newcomers.
// The releases must match the digest lists in number: after 2 publications, a third needs 3
// releases beside 3 lists, or read() would refuse the result next time.
QByteArray Ledger::updated(const Report& report, const QByteArray& newcomers) const {
    QJsonArray publications;
    for (const Release& release : report.releases) {
        QJsonArray populations;
        for (const PopulationRelease& population : release.populations) {
            if (!population.published) {
                populations.append(QJsonValue());
                continue;
            }
            QJsonArray groups;
            for (const GroupKey& group : population.groups)
                groups.append(QJsonArray{group.dimension, group.value});
            populations.append(groups);
        }
        publications.append(QJsonObject{{QStringLiteral("poblaciones"), populations}});
    }
    const auto hex = [](const QByteArray& digests) { return QString::fromLatin1(digests.toHex()); };
    QJsonArray counted;
    for (const QByteArray& digests : counted_)
        counted.append(hex(digests));
    // Appended even when there are no newcomers, since a publication without its list would break
    // the pairing.
    if (report.published)
        counted.append(hex(newcomers));
    const QJsonObject root{{QStringLiteral("registro"), kMark},
                           {QStringLiteral("version"), kVersion},
                           {QStringLiteral("minimo"), report.rules.minGroup},
                           {QStringLiteral("publicaciones"), publications},
                           {QStringLiteral("respuestas"), counted}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace sondix::results
