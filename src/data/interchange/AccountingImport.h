// Writing a bundle read from other bookkeeping software into the books of the
// current business, in one transaction: every record is stored or none is.
#pragma once

#include "data/ports/CataloguePort.h"
#include "data/ports/ChartPort.h"
#include "data/ports/CustomerPort.h"
#include "data/ports/DocumentPort.h"
#include "data/ports/ExpensePort.h"
#include "data/ports/JournalPort.h"
#include "data/ports/VendorPort.h"
#include "data/store/DataContext.h"
#include "records/AccountingImport.h"
#include "vault/WriteScope.h"

namespace solvanta {

class CollectionStore;

class DataTables;
struct ImportUnderWay;
class VaultCore;

class AccountingImports {
public:
    AccountingImports(const DataContext &ctx, ChartPort &chart, CustomerPort &customers, VendorPort &vendors,
                      CataloguePort &catalogue, DocumentPort &documents, ExpensePort &expenses,
                      JournalPort &journals);

    // The default chart first (so the codes the mapping uses exist), then in
    // one scope: accounts (an account whose code is stored is left as it
    // is), customers and suppliers (matched by name ignoring case), products
    // (by SKU, else by name), documents, bills and journal entries. A matched
    // record takes only what the file carries and keeps the rest (points,
    // credit limit, opening debt, barcode, variants, recipe). A document,
    // bill or journal whose number came from the file and is already stored
    // is counted in alreadyImported, not written again; numbers the mapping
    // made up are issued above the highest stored. A record that cannot be
    // saved rolls the whole import back, and *error names it and the reason.
    // A bundle whose reading found problems (its `errors`: a row or
    // transaction refused, a file not opened) is refused before anything is
    // written, *error naming the first. One dataChanged on success, sent
    // before this returns.
    //
    // The rows are written on a connection and thread of their own while
    // this waits (unless a write of the caller's is open on this thread: the
    // import is then part of it); what is held meanwhile is the bundle and
    // the keys later rows meet a record by, not the records written. An
    // import the memory free cannot take, told before a row is written or
    // met part way, is refused with nothing written, *error saying what the
    // file needs and what is free.
    //
    // With options.besideTheTill, the import only starts once those checks
    // pass: the job's bundle is written by a worker beside the till, the till
    // held meanwhile, and this returns true at once (false, *error saying
    // why, when it could not start).
    bool commitAccountingImport(const AccountingImportBundle &bundle, const AccountingImportOptions &options,
                                AccountingImportSummary *summary, QString *error);

private:
    // The write on a connection of its own, on the calling thread (a
    // worker's); *ranOut when memory ran out part way.
    bool writeOnOwnConnection(const AccountingImportBundle &bundle, const AccountingImportOptions &options,
                              ImportUnderWay *progress, AccountingImportSummary *summary,
                              WriteScope::Notices *notices, QString *error, bool *ranOut);
    bool startBesideTheTill(const AccountingImportOptions &options, QString *error);

    VaultCore &m_core;
    DataTables &m_tables;
    ChartPort &m_chart;
    CustomerPort &m_customers;
    VendorPort &m_vendors;
    CataloguePort &m_catalogue;
    DocumentPort &m_documents;
    ExpensePort &m_expenses;
    JournalPort &m_journals;
    CollectionStore &m_collections;
};

} // namespace solvanta
