// Named triggers of one table set aside, in the caller's transaction, for a
// writer that does their work itself row by row (a restore's stream), and
// put back as they were made once it is done. Both the file's triggers and
// the connection's own (temporary) ones can be set aside; a trigger not
// named keeps running. Dropping and making them again is DDL inside the
// transaction, so a rollback puts them back too, and no other connection
// ever sees the table without them.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

struct sqlite3;

namespace solvanta {

class TriggersAside {
public:
    explicit TriggersAside(sqlite3 *db) : m_db(db) {}
    TriggersAside(const TriggersAside &) = delete;
    TriggersAside &operator=(const TriggersAside &) = delete;

    // Drops each of `names` that exists on `table`, remembering how it was
    // made; false (with the reason) when one could not be read or dropped.
    bool setAside(const char *table, const std::vector<QByteArray> &names, QString *error);
    // Makes every trigger set aside again, as it was; false with the reason.
    bool putBack(QString *error);

private:
    struct Dropped {
        bool temporary = false;
        QByteArray name;
        QByteArray sql;
    };
    sqlite3 *m_db;
    std::vector<Dropped> m_dropped;
};

// The indexes of one table a large write fills set aside the same way, in
// the caller's transaction, and made again once it is done: CREATE INDEX
// sorts the keys once, where a million rows each found their place in
// every index as they went in. The table's own key (and any index SQLite
// made for a UNIQUE or PRIMARY KEY) stays. A rollback puts them back as
// well, and no other connection ever sees the table without them.
class IndexesAside {
public:
    explicit IndexesAside(sqlite3 *db) : m_db(db) {}
    IndexesAside(const IndexesAside &) = delete;
    IndexesAside &operator=(const IndexesAside &) = delete;

    // Drops every index of `table` that was made by a statement of its own,
    // remembering how; false (with the reason) when one could not be read
    // or dropped. A UNIQUE one holds nobody to it meanwhile: it is checked
    // when made again, and a row that breaks it fails putBack().
    bool setAside(const char *table, QString *error);
    // Makes every index set aside again, as it was; false with the reason.
    bool putBack(QString *error);

private:
    sqlite3 *m_db;
    std::vector<QByteArray> m_made; // the statements that make them
};

} // namespace solvanta
