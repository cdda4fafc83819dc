// The customer a desk's sales document names and the supplier a desk's
// purchase names, found in the registers or added to them in the writer's own
// scope, so that what the desks issue lands on the customers' accounts and
// statements and in the suppliers' list.
//
// Customers are found the way the till finds them: by phone (more than six
// digits, compared on the last nine), else by name (trimmed, letter case
// ignored), the first in table order. The lookup serves from an index of the
// tenant's customers by phone key and name key, brought up to date by
// prepare() before a scope opens (nothing to do while the table is
// unchanged) and kept in step with the customers added inside the scope; an
// index that does not hold for the open scope is never trusted, and the
// lookup then reads the rows as the scope sees them.
#pragma once

#include "data/store/DataContext.h"
#include "data/tables/TableVersions.h"

#include <QHash>
#include <QString>

#include <vector>

namespace solvanta {

class DataTables;
class VaultCore;
class WriteScope;
struct Customer;
struct ExpenseBill;
struct FinancialDocument;

class DocumentParties {
public:
    explicit DocumentParties(const DataContext &ctx);

    // Outside a write scope: the tenant's index read again when the customers
    // changed since it was built. Inside one it does nothing.
    void prepare(const QString &tenantId);

    // A receipt, invoice, debit note, quote or credit note that names a
    // customer (a name or a phone that is not blank; a walk-in names nobody)
    // and whose metadata names no "customer_id" gets the id of the tenant's
    // customer it names, added with the document's name, phone and e-mail
    // (queued for sync) when there is none. Any other document is left as it
    // is. False, with the reason and the scope failed, when the customer
    // could not be added.
    bool linkCustomer(WriteScope &scope, FinancialDocument &doc, QString *error);

    // A bill or purchase naming a supplier (trimmed name not blank) and no
    // supplier id gets the id of the tenant's supplier of that name (letter
    // case and blanks ignored, see VendorLinks), added (queued for sync, its
    // purchases proposed to the bill's account) when there is none. False, with the reason and the
    // scope failed, when the supplier could not be added.
    bool linkVendor(WriteScope &scope, ExpenseBill &bill, QString *error);

    // The kinds of document that bill or pay a customer.
    static bool isSalesDocument(const QString &docType);
    // A name the desks write for a customer they were not told: blank, or a
    // "Walk-in …" placeholder ("Walk-in Client", "Walk-in Customer", …).
    static bool isWalkInName(const QString &name);

private:
    struct Index {
        QString tenantId;
        TableStamp stamp; // the committed table the index was read from
        QHash<QString, QString> byPhone; // phone key -> id of the first customer with it
        QHash<QString, QString> byName;  // name key -> id of the first customer with it
    };
    // A customer added in the open scope, in the order added.
    struct Added {
        QString id;
        QString phoneKey;
        QString nameKey;
    };

    // Whether the index (with the customers added here) is the table the open
    // scope sees: the same connection, no commit by another one, and no row
    // change in the scope but those additions.
    bool indexHolds(const QString &tenantId);
    // The id of the customer the phone key or name key names, as the scope
    // sees the table; empty when there is none.
    QString findInScope(const QString &tenantId, const QString &phoneKey, const QString &nameKey);
    QString findByReading(const QString &tenantId, const QString &phoneKey, const QString &nameKey);
    bool addCustomer(WriteScope &scope, const Customer &customer, QString *error);
    // After a commit: the additions become part of the index when nothing
    // else changed the table meanwhile (else it is read again when next prepared).
    void mergeAdded();

    VaultCore &m_core;
    DataTables &m_tables;
    Index m_index;
    std::vector<Added> m_added;
    qint64 m_addedChanges = 0;
};

} // namespace solvanta
