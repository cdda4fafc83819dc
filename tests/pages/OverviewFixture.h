// What the overview and analytics page tests share: a fresh vault with a
// business and its documents, roles with chosen rights, and a way to act on
// the modal dialog a click opens.
#pragma once

#include "InventoryPageFixture.h"
#include "ShotFolder.h"

#include "records/Documents.h"
#include "records/KpiBreakdown.h"
#include "records/BusinessFigures.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTimer>

namespace solvanta::test {

inline int g_overviewNumber = 0;

inline FinancialDocument saleDoc(const QString &type, const QString &status, const QString &createdAt, double grand,
                                 double tax = 0, const QString &customer = QString(),
                                 const QString &method = QStringLiteral("Cash"))
{
    FinancialDocument d;
    d.id = VaultCore::newUuid();
    d.tenant_id = kTillTenant;
    d.doc_type = type;
    d.doc_number = QStringLiteral("%1-%2").arg(type == QLatin1String("invoice") ? "INV" : "RCP").arg(++g_overviewNumber, 4, 10, QLatin1Char('0'));
    d.status = status;
    d.grand_total = grand;
    d.tax_total = tax;
    d.subtotal = grand - tax;
    d.customer_name = customer;
    d.payment_method = method;
    d.created_at = createdAt;
    return d;
}

// The moment a shop of today's sales stands at: midday of today, so that a
// sale stamped minutes before it is today's whenever the test runs, just
// after midnight too. A test pins the vault's clock to it.
inline QDateTime middayToday()
{
    return QDateTime(QDate::currentDate(), QTime(12, 0));
}

// A stamp `minutes` before middayToday(), as a row stores it.
inline QString stampMinutesBeforeMidday(int minutes)
{
    return middayToday().toUTC().addSecs(-60 * minutes).toString(Qt::ISODateWithMs);
}

// Runs `act` on the modal dialog that `trigger` opens, then lets it close.
inline void onNextModal(const std::function<void(QDialog *)> &act)
{
    QTimer::singleShot(0, [act]() {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            onNextModal(act);
            return;
        }
        act(dialog);
        if (dialog->isVisible()) dialog->reject();
    });
}

inline QString shotsFolder()
{
    const QString folder = shotFolder();
    QDir().mkpath(folder);
    return folder;
}

// Every label text under a widget, joined.
inline QString labelsOf(QWidget *w)
{
    QStringList texts;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (!l->text().isEmpty()) texts << l->text();
    return texts.join(QLatin1Char('|'));
}

} // namespace solvanta::test
