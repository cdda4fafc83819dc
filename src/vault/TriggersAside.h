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

} // namespace solvanta
