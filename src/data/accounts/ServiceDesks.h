// The workshop's job cards and the recurring invoice schedules.
//
// A job card is billed once: collecting a card that is already collected or
// cancelled is refused, and a deposit already taken counts as paid on the
// bill. Saving a card (with the parts taken from stock when asked) and billing
// it each commit their stock moves, document and card list together.
//
// Running the recurring schedules issues every due invoice and moves each
// schedule on by one period in one transaction: a list that cannot be written
// leaves no invoice behind, so the next run never bills a period twice.
#pragma once

#include "data/accounts/DocumentParties.h"
#include "data/ports/PlanPort.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/Plans.h"

#include <QDate>
#include <QStringList>

#include <vector>

namespace solvanta {

inline constexpr char kServiceJobCardsPrefix[] = "service_job_cards_";
inline constexpr char kRecurringSchedulesPrefix[] = "recurring_schedules_";

class ServiceDesks {
public:
    ServiceDesks(const DataContext &ctx, PlanPort &planPort, DocumentParties &parties);
    std::vector<ServiceJobCard> loadServiceJobCards(const QString &tenantId);
    // Inserts a new card at the front or replaces the stored card with its id;
    // completes it in place (id, "JOB-0001" number, currency, stamps). With
    // `takePartsFromStock`, each part naming a tracked product leaves stock.
    bool saveServiceJobCard(const QString &tenantId, ServiceJobCard &card, bool takePartsFromStock,
                            QString *error = nullptr);
    // Bills the card with one document (an invoice on credit, else a paid
    // receipt; copied to *document) and marks it "collected". The card's
    // client is found among the customers or added.
    bool collectServiceJobCard(const QString &tenantId, const QString &cardId, const QString &paymentMethod,
                               FinancialDocument *document, QString *error = nullptr);

    std::vector<RecurringSchedule> loadRecurringSchedules(const QString &tenantId);
    bool saveRecurringSchedule(const QString &tenantId, RecurringSchedule &schedule,
                               QString *error = nullptr);
    // False when no schedule has the id.
    bool deleteRecurringSchedule(const QString &tenantId, const QString &scheduleId,
                                 QString *error = nullptr);
    // Issues one invoice for every active schedule dated on or before `asOf`
    // (to the schedule's customer: the one it names by id, else the one its
    // client's phone or name finds, else one added) and moves it on one period; returns how many (their
    // numbers appended to *numbers). 0 with *error set when the run could not be saved.
    int runDueRecurringSchedules(const QString &tenantId, const QDate &asOf, QStringList *numbers = nullptr,
                                 QString *error = nullptr);

    // The date one period after `from`: "weekly" 7 days, "quarterly" 3 months,
    // "annual" a year, anything else a month (the day kept, or the month's
    // last day when it has no such day).
    static QDate nextRunDate(const QDate &from, const QString &frequency);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    PlanPort &m_planPort;
    DocumentParties &m_parties;
};

} // namespace solvanta
