/*
 * Turns the text and picture of a phone capture into a record with named fields, and keeps the
 * latest records as one JSON array in the vault. buildCaptureEvent picks a text reader by capture
 * type, then lays the caller's own fields over what the reader found. appendCapture puts the
 * finished record at the front of the stored list, cuts the list to its limit, shrinks oversized
 * pictures and saves everything in one write scope. The readers are best effort: what they can't
 * find is mostly left out of the result rather than reported as an error.
 */
#include "services/lan/LanCaptures.h"

#include "services/lan/LanEdgeRegistry.h"
#include "services/lan/LanInputCheck.h"
#include "vault/VaultCore.h"
#include "vault/WriteScope.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace solvanta {

namespace {

constexpr int kMaxCaptures = 30;
// Counted in base64 characters, not in image bytes: 120000 characters hold 90000 bytes.
constexpr int kMaxStoredImage = 120000;
constexpr int kParsedTextChars = kCaptureTextChars;

const QRegularExpression &re(const char *pattern,
                             QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption)
{
    // Each expression is compiled once; the table lives for the process.
    static QHash<QString, QRegularExpression> cache;
    // The options are part of the key, so one pattern used both with and without case sensitivity
    // gets two separate entries.
    const QString key = QString::fromLatin1(pattern) + QString::number(int(options));
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.insert(key, QRegularExpression(QString::fromLatin1(pattern), options));
    return it.value();
}

const QRegularExpression dateRe()
{
    // Only the shape is tested, so 99/99/2024 matches too. Callers store the date as printed,
    // without reordering day, month and year.
    return re(R"(\b(\d{4}[-/]\d{2}[-/]\d{2}|\d{2}[./-]\d{2}[./-]\d{4})\b)");
}

QStringList nonEmptyLines(const QString &text)
{
    // A run of line breaks counts as one separator, so CRLF gives no empty line. A line holding
    // only spaces is still returned.
    return text.split(re(R"([\r\n]+)"), Qt::SkipEmptyParts);
}

} // namespace

// Returns the first plate found in a uniform spelling, or an empty string. "kda-123a" is raised to
// upper case, matches the first pattern as KDA, 123 and A, and comes back as "KDA 123A".
QString extractNumberPlate(const QString &text)
{
    const QString upper = text.toUpper().trimmed();
    if (upper.isEmpty()) return {};
    // Order matters, because the first pattern that matches wins and the last one is the loosest.
    // "GKA123B" is read by the second pattern as "GK A123B"; the last pattern would have split it
    // as "GKA 123B".
    static const char *const patterns[] = {
        R"(\b(K[A-Z]{2}|U[A-Z]{2}|R[A-Z]{2})\s*-?\s*(\d{3})\s*([A-Z])\b)",
        R"(\b(GK|KA|KB|KC|KD|KE|KF|KG)\s*-?\s*([A-Z]?\d{3,4})\s*([A-Z]?)\b)",
        R"(\b(T)\s*-?\s*(\d{3})\s*([A-Z]{3})\b)",
        R"(\b([A-Z]{2,3})\s*-?\s*(\d{3,4})\s*([A-Z]{0,2})\b)",
    };
    for (const char *pattern : patterns) {
        const QRegularExpressionMatch m = re(pattern).match(upper);
        if (!m.hasMatch()) continue;
        const QString a = m.captured(1).trimmed(), b = m.captured(2).trimmed(), c = m.captured(3).trimmed();
        // Only the third pattern can capture a lone T, and its three closing letters keep a space
        // before them: "T123ABC" becomes "T 123 ABC".
        if (a == QLatin1String("T") && c.size() == 3) return QStringLiteral("T %1 %2").arg(b, c);
        return (a + QLatin1Char(' ') + b + c).trimmed();
    }
    return {};
}

QJsonObject parseReceiptText(const QString &text)
{
    const QString t = text.trimmed();
    QJsonObject out;
    if (t.isEmpty()) return out;
    const QStringList lines = nonEmptyLines(t);
    if (!lines.isEmpty()) out.insert(QStringLiteral("vendor"), lines.first().simplified().left(80));
    const QString upper = t.toUpper();
    // The search runs on upper-cased text, where an ordinary ten-letter word such as RESTAURANT
    // also fits the pattern. Requiring a digit keeps such a word from being stored as a reference.
    const QRegularExpressionMatch ref = re(R"(\b([A-Z]{2}[A-Z0-9]{8})\b)").match(upper);
    if (ref.hasMatch() && ref.captured(1).contains(re(R"(\d)")))
        out.insert(QStringLiteral("mpesa_ref"), ref.captured(1));
    const QRegularExpressionMatch pin = re(R"(\b([PA]\d{9}[A-Z])\b)").match(upper);
    if (pin.hasMatch()) out.insert(QStringLiteral("kra_pin"), pin.captured(1));
    double best = 0;
    auto it = re(R"((?:GRAND\s*TOTAL|TOTAL|AMOUNT|KES|KSH|USD)\s*[:.]?\s*([0-9][0-9,]*(?:\.\d{1,2})?))",
                 QRegularExpression::CaseInsensitiveOption)
                  .globalMatch(t);
    while (it.hasNext()) {
        const double v = it.next().captured(1).remove(QLatin1Char(',')).toDouble();
        best = qMax(best, v);
    }
    if (best > 0) out.insert(QStringLiteral("total"), best);
    const QRegularExpressionMatch date = dateRe().match(t);
    if (date.hasMatch()) out.insert(QStringLiteral("date"), date.captured(1));
    return out;
}

// Tries three forms in turn: a JSON object, a machine-readable zone, then free text. The first
// form recognised decides the whole result; findings from different forms are not merged.
QJsonObject parseIdDocument(const QString &text)
{
    const QString t = text.trimmed();
    QJsonObject out;
    if (t.isEmpty()) return out;
    if (t.startsWith(QLatin1Char('{'))) {
        // Broken JSON parses to an empty object, which has none of the keys below, so the text
        // falls through to the line-based readers instead of being rejected.
        const QJsonObject o = QJsonDocument::fromJson(t.toUtf8()).object();
        if (o.contains(QStringLiteral("full_name")) || o.contains(QStringLiteral("name")) ||
            o.contains(QStringLiteral("id_number"))) {
            auto pick = [&o](const char *a, const char *b, const QString &fallback = QString()) {
                // The first name wins whenever it holds a string, even an empty one; the second is
                // tried only when the first is absent or of another type. Numbers are not
                // converted. Each key is therefore inserted, possibly with an empty value.
                const QJsonValue va = o.value(QLatin1String(a));
                if (va.isString()) return va.toString();
                if (b) {
                    const QJsonValue vb = o.value(QLatin1String(b));
                    if (vb.isString()) return vb.toString();
                }
                return fallback;
            };
            out.insert(QStringLiteral("full_name"), pick("full_name", "name"));
            out.insert(QStringLiteral("id_number"), pick("id_number", "passport"));
            out.insert(QStringLiteral("date_of_birth"), pick("date_of_birth", "dob"));
            out.insert(QStringLiteral("gender"), pick("gender", "sex"));
            out.insert(QStringLiteral("phone"), pick("phone", nullptr));
            out.insert(QStringLiteral("document_type"),
                       pick("document_type", nullptr, QStringLiteral("National ID")));
            return out;
        }
    }
    const QStringList lines = nonEmptyLines(t);
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed().toUpper();
        // The prefix alone would also accept a printed label such as "ID NUMBER", so the double
        // filler "<<" is required as well.
        if (!(line.startsWith(QLatin1String("P<")) || line.startsWith(QLatin1String("ID")) ||
              line.startsWith(QLatin1String("I<"))) ||
            !line.contains(QLatin1String("<<")))
            continue;
        out.insert(QStringLiteral("document_type"), line.startsWith(QLatin1Char('P'))
                                                        ? QStringLiteral("Passport (MRZ)")
                                                        : QStringLiteral("National ID (MRZ)"));
        // The name line is read by position: "P<KENDOE<<JANE<ANN" gives nationality KEN from
        // offset 2, then "DOE<<JANE<ANN" from offset 5. Splitting at "<<" separates surname from
        // given names, a single "<" stands for a space, and the result is "JANE ANN DOE".
        if (line.size() > 4) {
            out.insert(QStringLiteral("nationality"), line.mid(2, 3));
            const QStringList parts = line.mid(5).split(QStringLiteral("<<"), Qt::SkipEmptyParts);
            if (!parts.isEmpty()) {
                const QString surname =
                    QString(parts.at(0)).replace(QLatin1Char('<'), QLatin1Char(' ')).trimmed();
                const QString given =
                    parts.size() > 1
                        ? QString(parts.at(1)).replace(QLatin1Char('<'), QLatin1Char(' ')).simplified()
                        : QString();
                out.insert(QStringLiteral("full_name"),
                           given.isEmpty() ? surname : given + QLatin1Char(' ') + surname);
            }
        }
        if (i + 1 < lines.size()) {
            const QString next = lines.at(i + 1).trimmed().toUpper();
            if (next.size() > 8)
                out.insert(QStringLiteral("id_number"), next.left(9).remove(QLatin1Char('<')).trimmed());
            // Longer than 20 characters is the least that makes offset 20, the sex mark, readable;
            // QString::at must not go past the end.
            if (next.size() > 20) {
                const QString dob = next.mid(13, 6);
                if (re(R"(^\d{6}$)").match(dob).hasMatch()) {
                    // The two-digit year turns on a fixed pivot, not on the clock: 26 becomes 2026
                    // and 27 becomes 1927. "850412" is stored as 1985-04-12.
                    const int yy = dob.left(2).toInt();
                    const int year = yy <= 26 ? 2000 + yy : 1900 + yy;
                    out.insert(QStringLiteral("date_of_birth"),
                               QStringLiteral("%1-%2-%3").arg(year).arg(dob.mid(2, 2), dob.mid(4, 2)));
                }
                const QChar g = next.at(20);
                if (g == QLatin1Char('M')) out.insert(QStringLiteral("gender"), QStringLiteral("Male"));
                if (g == QLatin1Char('F')) out.insert(QStringLiteral("gender"), QStringLiteral("Female"));
            }
        }
        return out;
    }
    out.insert(QStringLiteral("document_type"), QStringLiteral("National ID / License"));
    const auto ci = QRegularExpression::CaseInsensitiveOption;
    // A labelled number is preferred. Without one, the first standalone run of seven to nine
    // digits is used, and the word boundaries keep a ten-digit number such as 0712345678 from
    // being taken in part.
    QRegularExpressionMatch m =
        re(R"((?:ID(?:\s*NO\.?|\s*NUMBER)?|SERIAL|PASSPORT|DL)\s*[:#-]?\s*([A-Z0-9]{6,12}))", ci).match(t);
    if (m.hasMatch())
        out.insert(QStringLiteral("id_number"), m.captured(1).toUpper());
    else if ((m = re(R"(\b(\d{7,9})\b)").match(t)).hasMatch())
        out.insert(QStringLiteral("id_number"), m.captured(1));
    m = re(R"((?:FULL\s*NAMES?|NAME|HOLDER)\s*[:#-]\s*([A-Za-z][A-Za-z\s'.-]{2,60}))", ci).match(t);
    if (m.hasMatch()) {
        QString name = m.captured(1);
        // The name pattern allows whitespace, line breaks included, so it can run into the next
        // line: "NAME: Jane Doe", followed by "SEX: F", captures up to SEX. Cutting at the first
        // break leaves "Jane Doe".
        const qsizetype cut = name.indexOf(re(R"([\r\n,|])"));
        if (cut >= 0) name.truncate(cut);
        out.insert(QStringLiteral("full_name"), name.simplified());
    } else {
        // With no label, the first line made of letters and containing a space is taken as the
        // name. The three excluded words keep the card's printed headings from winning, as they
        // usually stand above the name.
        for (const QString &line : lines) {
            const QString s = line.simplified();
            if (s.size() > 4 && s.contains(QLatin1Char(' ')) &&
                re(R"(^[A-Za-z\s'.-]+$)").match(s).hasMatch() &&
                !s.contains(QLatin1String("REPUBLIC"), Qt::CaseInsensitive) &&
                !s.contains(QLatin1String("KENYA"), Qt::CaseInsensitive) &&
                !s.contains(QLatin1String("IDENTITY"), Qt::CaseInsensitive)) {
                out.insert(QStringLiteral("full_name"), s);
                break;
            }
        }
    }
    m = dateRe().match(t);
    if (m.hasMatch()) {
        // The first date in the text is used, in its printed form, while the machine-readable
        // branch writes year-month-day. Only this branch also fills "dob".
        out.insert(QStringLiteral("date_of_birth"), m.captured(1));
        out.insert(QStringLiteral("dob"), m.captured(1));
    }
    m = re(R"((\+?254\s?7\d{8}|\+?254\s?1\d{8}|07\d{8}|01\d{8}))").match(t);
    if (m.hasMatch()) out.insert(QStringLiteral("phone"), m.captured(1).remove(QLatin1Char(' ')));
    // The word boundary stops MALE from matching inside FEMALE. Where both words are printed, the
    // first test wins and Female is stored.
    if (re(R"(\bFEMALE\b|\bSEX\s*[:]\s*F\b)", ci).match(t).hasMatch())
        out.insert(QStringLiteral("gender"), QStringLiteral("Female"));
    else if (re(R"(\bMALE\b|\bSEX\s*[:]\s*M\b)", ci).match(t).hasMatch())
        out.insert(QStringLiteral("gender"), QStringLiteral("Male"));
    return out;
}

// Builds the record in memory and stores nothing; appendCapture does that. The raw text is cut to
// twice the limit before trimming, so trimming works on a bounded copy and leading blanks up to
// one limit long cost no kept text.
CaptureEventRecord buildCaptureEvent(VaultCore *vault, const QString &captureType, const QString &rawText,
                                     const QJsonObject &extraFields, const QString &imageBase64,
                                     const QString &sourceDevice)
{
    CaptureEventRecord r;
    r.id = VaultCore::newUuid();
    // The comparisons below are exact and in lower case, so the type is normalised first. A type
    // that matches none of them keeps its raw text and gets only the extra fields.
    r.capture_type = captureType.trimmed().toLower();
    // Thirty captures are kept and rewritten together: a body of megabytes is
    // kept as far as the readers look, not whole.
    r.raw_text = rawText.left(kParsedTextChars * 2).trimmed().left(kParsedTextChars);
    // Kept at full size here; the size limit is applied when the record is appended.
    r.image_base64 = imageBase64;
    r.source_device = sourceDevice.isEmpty() ? QStringLiteral("Phone Companion") : sourceDevice;
    r.created_at = edgeTimestamp(vault);
    // What a plate, an ID or a receipt says stands at its head; a phone may
    // post megabytes, and the readers look at the first 8 KiB only.
    const QString head = r.raw_text.left(kParsedTextChars);
    if (r.capture_type == QLatin1String("plate")) {
        const QString plate = extractNumberPlate(head);
        // When no plate is recognised, the whole text in upper case stands in for it, so what was
        // read is not lost.
        r.parsed_fields.insert(QStringLiteral("plate"), plate.isEmpty() ? r.raw_text.toUpper() : plate);
    } else if (r.capture_type == QLatin1String("id_card")) {
        r.parsed_fields = parseIdDocument(head);
    } else if (r.capture_type == QLatin1String("receipt")) {
        r.parsed_fields = parseReceiptText(head);
    } else if (r.capture_type == QLatin1String("barcode")) {
        r.parsed_fields.insert(QStringLiteral("barcode"), r.raw_text);
    }
    // Runs after the readers so that a supplied value replaces a parsed one under the same key. A
    // blank string cannot erase a parsed value, a zero is kept, and booleans, nulls, arrays and
    // objects are dropped.
    for (auto it = extraFields.begin(); it != extraFields.end(); ++it) {
        const QJsonValue v = it.value();
        if ((v.isString() && !v.toString().trimmed().isEmpty()) || v.isDouble())
            r.parsed_fields.insert(it.key(), v);
    }
    return r;
}

// The outcome is left in check for the caller to read. The walk stops once check is no longer ok,
// so a failed count means no field is visited. Values other than strings and numbers have only
// their names checked, and buildCaptureEvent drops them later.
void checkCaptureFields(const QJsonObject &fields, LanInputCheck &check)
{
    check.count(fields.size(), kMaxCaptureFields, QStringLiteral("The capture's fields"));
    for (auto it = fields.begin(); check.ok() && it != fields.end(); ++it) {
        check.text(it.key(), kLabelChars, QStringLiteral("A capture field's name"));
        if (it.value().isString())
            check.text(it.value().toString(), kCaptureFieldChars, QStringLiteral("The capture field %1").arg(it.key()));
        else if (it.value().isDouble())
            check.number(it.value(), ValueRange::Signed, QStringLiteral("The capture field %1").arg(it.key()));
    }
}

// Returns the input untouched when it already fits, otherwise a bare base64 JPEG of at most
// maxChars characters. An empty string means the picture could not be decoded, encoded or made
// small enough.
QString fitCaptureImage(const QString &imageBase64, int maxChars)
{
    if (imageBase64.size() <= maxChars) return imageBase64;
    // Phones send either bare base64 or a data URL; the stored picture is bare.
    QString payload = imageBase64;
    const qsizetype comma = payload.indexOf(QLatin1Char(','));
    // The prefix has to go before decoding: fromBase64 skips characters outside its alphabet by
    // default, so the letters of the prefix would be decoded as picture data.
    if (payload.startsWith(QLatin1String("data:")) && comma > 0) payload = payload.mid(comma + 1);
    QImage image;
    if (!image.loadFromData(QByteArray::fromBase64(payload.toLatin1()))) return QString();
    // JPEG has no alpha channel, so the picture is made opaque first.
    if (image.hasAlphaChannel()) image = image.convertToFormat(QImage::Format_RGB32);
    // Base64 grows the bytes by a third; each try shrinks the sides by the
    // square root of how far the last one overshot, so a few tries reach it.
    const qsizetype maxBytes = qsizetype(maxChars) / 4 * 3;
    double scale = 1.0;
    // The first try keeps the full size, since encoding as JPEG may be enough by itself. Later
    // tries scale the original, not the previous result, so blur does not build up.
    for (int attempt = 0; attempt < 8 && !image.isNull(); ++attempt) {
        const QImage scaled =
            scale >= 1.0 ? image
                         : image.scaled(qMax(1, int(image.width() * scale)), qMax(1, int(image.height() * scale)),
                                        Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!scaled.save(&buffer, "JPEG", 80)) return QString();
        if (jpeg.size() <= maxBytes) return QString::fromLatin1(jpeg.toBase64());
        // With a limit of 90000 bytes, a JPEG of 360000 gives a root of 0.5 and a scale of 0.475.
        // The extra 0.95 leaves a margin, because file size does not follow the pixel count
        // exactly.
        scale *= std::sqrt(double(maxBytes) / double(jpeg.size())) * 0.95;
    }
    return QString();
}

std::vector<CaptureEventRecord> loadRecentCaptures(VaultCore *vault)
{
    std::vector<CaptureEventRecord> out;
    for (const QJsonValue &v : loadEdgeArray(vault, tenantEdgeKey(vault, kEdgeCapturesKey))) {
        CaptureEventRecord r = CaptureEventRecord::fromJson(v.toObject());
        // An entry without an id is skipped, and because appendCapture writes back what it loaded
        // here, the next append also removes it from the store.
        if (!r.id.isEmpty()) out.push_back(std::move(r));
    }
    return out;
}

// Returns true only when the list was both saved and committed. Ids are not compared, so appending
// the same record twice stores it twice.
bool appendCapture(VaultCore *vault, const CaptureEventRecord &capture)
{
    if (!vault || !vault->isOpen()) return false;
    WriteScope scope(*vault);
    if (!scope.began()) return false;
    // Loaded after the scope has begun, so the reading and the rewriting of the list belong to the
    // same scope.
    std::vector<CaptureEventRecord> list = loadRecentCaptures(vault);
    // The new record must go to the front, because the cut below drops records from the end, which
    // are the oldest.
    list.insert(list.begin(), capture);
    if (list.size() > size_t(kMaxCaptures)) list.resize(kMaxCaptures);
    QJsonArray array;
    for (CaptureEventRecord &r : list) {
        // Applies to older records as well as the new one. A picture that cannot be fitted becomes
        // empty, and the record is still kept with its text and fields.
        if (r.image_base64.size() > kMaxStoredImage) r.image_base64 = fitCaptureImage(r.image_base64, kMaxStoredImage);
        array.append(r.toJson());
    }
    // The commit is attempted only if the save succeeded.
    return saveEdgeArray(scope, tenantEdgeKey(vault, kEdgeCapturesKey), array) && scope.commit();
}

} // namespace solvanta
