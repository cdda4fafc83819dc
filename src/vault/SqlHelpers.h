// The few ways every vault operation talks to SQLite: the scoped write
// transaction, a prepared statement that finalizes itself, UTF-8 text binding
// that never binds NULL, and the UTC stamp written into every time column.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace solvanta {

// Runs one SQL text (possibly several statements) without a row callback.
// On failure the error text, when wanted, receives SQLite's message.
bool execSql(sqlite3 *db, const char *sql, QString *error = nullptr);

// Column text of the current row; SQL NULL reads as empty.
QString columnText(sqlite3_stmt *stmt, int column);

// Binds UTF-8 text (copied by SQLite). An empty or null QString binds the
// empty text, never NULL, so NOT NULL text columns accept empty values.
void bindText(sqlite3_stmt *stmt, int index, const QString &value);

// Quantity a customer's budget buys at the given unit price (rounded to
// three decimals); 0 for no budget or a price of 0.0001 or less.
double quantityForBudget(bool taxInclusive, double budget, double unitPrice, double taxRatePercent);

// A statement prepared for one call and finalized when it goes out of scope.
// A statement that failed to prepare has no handle: binding does nothing,
// step() returns an error code and exec()/next() return false.
class SqlStatement {
public:
    SqlStatement(sqlite3 *db, const char *sql);
    SqlStatement(sqlite3 *db, const QString &sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    sqlite3_stmt *handle() const { return m_stmt; }
    // Message of the failed prepare or step, for error texts (the business
    // scope's refusal for a step it refused).
    QString errorText() const;

    SqlStatement &bind(int index, const QString &value);
    SqlStatement &bind(int index, const char *value) { return bind(index, QString::fromUtf8(value)); }
    SqlStatement &bind(int index, int value);
    SqlStatement &bind(int index, qint64 value);
    SqlStatement &bind(int index, double value);
    SqlStatement &bind(int index, bool value) { return bind(index, value ? 1 : 0); }
    // UTF-8 text already in bytes (large values: no conversion on the way).
    SqlStatement &bindUtf8(int index, const QByteArray &utf8);

    int step();   // raw SQLite result code
    bool exec();  // true when the step finished with SQLITE_DONE
    bool next();  // true while a row is available (SQLITE_ROW)
    void reset(); // rewinds for another step with the same bindings

    QString text(int column) const { return columnText(m_stmt, column); }
    // The column's text as its UTF-8 bytes; SQL NULL reads as empty.
    QByteArray utf8(int column) const;
    // The same bytes in place, valid until the statement steps or resets.
    QByteArrayView utf8View(int column) const;
    qint64 int64(int column) const;
    int integer(int column) const;
    double real(int column) const;
    bool isNull(int column) const;

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_refused = false; // the last step was refused for naming another business
};

// The statements a connection keeps prepared, found by their SQL text. A
// sale asks for the same few statements a score of times, each through one
// constant text: a small table by the text's address finds those without
// hashing and comparing hundreds of characters. An entry holds its text, so
// no other text can take that address while it is there; text made with
// QString::fromRawData must stay unchanged for as long as the connection.
class PreparedStatements {
public:
    // The statement for `sql` on `db`, prepared on first use, reset and ready
    // to bind. One that failed to prepare is tried again on the next call.
    SqlStatement &statement(sqlite3 *db, const QString &sql);
    // Finalizes every statement: before the connection closes.
    void clear();

private:
    struct Recent {
        QString sql;
        std::shared_ptr<SqlStatement> statement;
    };
    QHash<QString, std::shared_ptr<SqlStatement>> m_bySql;
    std::array<Recent, 64> m_recent;
};

} // namespace solvanta
