// The stand-in's state: one SQLite file under the data folder plus a folder of
// backup blobs. Every handler runs with the server's state lock held, so the
// store itself takes no lock.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace standin {

class Store {
public:
    Store() = default;
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    bool open(const QString &folder, QString *error);
    QString folder() const { return m_folder; }
    QString blobFolder() const;

    // One statement with positional arguments: QString binds text, integers and
    // bools bind integers, double binds a real, QByteArray a blob, a null
    // QVariant binds NULL. False (and a line on stderr) when it fails.
    bool exec(const char *sql, std::initializer_list<QVariant> args = {});
    std::vector<std::vector<QVariant>> rows(const char *sql, std::initializer_list<QVariant> args = {});
    // The first column of every row as the bytes SQLite holds for it (a
    // text's UTF-8), one after another with `separator` between two, for
    // answers that send stored texts on unchanged.
    QByteArray joinedFirstColumn(const char *sql, std::initializer_list<QVariant> args, char separator);
    // The first column of the first row, or an invalid QVariant.
    QVariant value(const char *sql, std::initializer_list<QVariant> args = {});
    int changes() const;

    bool begin();
    bool commit();
    void rollback();

    // A stamp strictly later than every stamp handed out before, even when the
    // clock stands still or steps back: the pull cursor depends on it.
    QString nextStamp();

    // Small settings of the stand-in itself (fiscal mode, release tag, …).
    QString meta(const QString &key, const QString &fallback = QString());
    void setMeta(const QString &key, const QString &value);

    // A message a person would receive: stored, and printed as never delivered.
    void mail(const QString &channel, const QString &recipient, const QString &subject, const QString &body);
    // A line of the stand-in's own output.
    static void say(const QString &line);

private:
    bool createSchema(QString *error);
    // Statements are prepared once per SQL text and kept: the handlers run the
    // same few dozen over and over.
    sqlite3_stmt *prepared(const char *sql);

    sqlite3 *m_db = nullptr;
    QString m_folder;
    QString m_lastStamp;
    std::map<std::string, sqlite3_stmt *> m_statements;
};

} // namespace standin
