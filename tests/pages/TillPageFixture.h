// What the till page tests share: a fresh vault with a few products, the page
// in a shown window, answers to the page's questions and the toast it showed.
#pragma once

#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "pages/pos/PosPage.h"
#include "uikit/FlowQuestions.h"

#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace solvanta::test {

inline const QString kTillTenant = QString::fromLatin1(kDefaultTenantId);

// Answers given in order; a question with no answer left is declined. Every
// question asked is noted by its title.
class ScriptedQuestions : public FlowQuestions {
public:
    QList<bool> yesNo;
    QList<std::optional<QString>> texts;   // askText and askChoice
    std::function<int(QDialog *)> dialogs; // drives a dialog the page built
    QStringList asked;
    QStringList choicesOffered;

    bool askYesNo(QWidget *, const QString &title, const QString &text) override
    {
        asked << title;
        lastText = text;
        return yesNo.isEmpty() ? false : yesNo.takeFirst();
    }
    std::optional<QString> askText(QWidget *, const QString &title, const QString &prompt,
                                   const QString &initial) override
    {
        asked << title;
        lastText = prompt;
        lastInitial = initial;
        return texts.isEmpty() ? std::nullopt : texts.takeFirst();
    }
    std::optional<QString> askChoice(QWidget *, const QString &title, const QString &prompt,
                                     const QStringList &choices, bool) override
    {
        asked << title;
        lastText = prompt;
        choicesOffered = choices;
        return texts.isEmpty() ? std::nullopt : texts.takeFirst();
    }
    // A number is answered from the texts too, held to the question's
    // limits as the number box holds what is typed.
    std::optional<double> askNumber(QWidget *, const QString &title, const QString &prompt,
                                    const NumberLimits &limits) override
    {
        asked << title;
        lastText = prompt;
        lastInitial = QString::number(limits.value, 'f', limits.decimals);
        numbersAsked << limits;
        const std::optional<QString> typed = texts.isEmpty() ? std::nullopt : texts.takeFirst();
        if (!typed) return std::nullopt;
        return limits.held(typed->toDouble());
    }
    int runDialog(QDialog *dialog) override
    {
        asked << dialog->windowTitle();
        if (!dialogs) return QDialog::Rejected;
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog)) return QDialog::Rejected;
        const int result = dialogs(dialog);
        dialog->hide();
        return result;
    }

    QString lastText;
    QString lastInitial;
    QList<NumberLimits> numbersAsked;
};

// Loads the migration studio's sample batch and presses Import, as an owner
// would; the studio's result (Accepted once the import committed).
inline int importStudioSample(QDialog *studio)
{
    QTest::mouseClick(studio->findChild<QPushButton *>(QStringLiteral("SampleBtn")), Qt::LeftButton);
    QTest::mouseClick(studio->findChild<QPushButton *>(QStringLiteral("AccentBtn")), Qt::LeftButton);
    return studio->result();
}

// The last toast of the window: title and message.
inline QStringList toastOf(QWidget *anyWidget)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto cards = anyWidget->window()->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"));
    if (cards.isEmpty()) return {};
    QStringList texts;
    for (QLabel *label : cards.last()->findChildren<QLabel *>()) {
        if (!label->text().isEmpty()) texts << label->text();
    }
    return texts;
}

inline void dropToasts(QWidget *anyWidget)
{
    for (QFrame *card : anyWidget->window()->findChildren<QFrame *>(QStringLiteral("FloatingToastCard")))
        delete card;
}

// Types `value` over a money field, as a cashier does.
inline void setMoney(QDoubleSpinBox *field, const QString &value)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, value);
}

inline InventoryItem product(const QString &id, const QString &name, double price)
{
    InventoryItem p;
    p.id = id;
    p.tenant_id = kTillTenant;
    p.name = name;
    p.unit_price = price;
    p.stock_qty = 50;
    p.tax_rate = 16;
    return p;
}

// Sells the till's cart for cash through its Complete Sale button, as a
// cashier would, the tender dialog answered through `questions` (the till's
// own); true when the sale took the cart.
inline bool sellCartForCash(PosPage *till, ScriptedQuestions &questions)
{
    if (!till || till->cartLines().empty()) return false;
    QPushButton *complete = till->findChild<QPushButton *>(QStringLiteral("completeSale"));
    for (QPushButton *b : till->findChildren<QPushButton *>())
        if (!complete && b->property("tillPart").toString() == QLatin1String("completeSale")) complete = b;
    if (!complete) return false;
    questions.dialogs = [](QDialog *d) {
        auto *field = d->findChild<QDoubleSpinBox *>(QStringLiteral("CashTenderedField"));
        if (field) field->setValue(100000);
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text().contains(QStringLiteral("Complete Sale"))) {
                QTest::mouseClick(b, Qt::LeftButton);
                break;
            }
        return d->result();
    };
    const auto before = till->cartLines().size();
    QTest::mouseClick(complete, Qt::LeftButton);
    questions.dialogs = nullptr;
    return till->cartLines().size() < before;
}

class TillPageFixture {
public:
    TillPageFixture()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        opened = m_fresh->open().isEmpty();
    }
    ~TillPageFixture() { closePage(); }

    VaultDatabase *vault() const { return m_fresh->get(); }
    PosPage *page() const { return m_page.get(); }
    bool opened = false;
    ScriptedQuestions questions;

    bool save(const InventoryItem &item)
    {
        QString error;
        const bool ok = vault()->saveInventoryItem(item, false, &error);
        if (!ok) qWarning("%s", qPrintable(error));
        return ok;
    }

    PosPage *openPage(HardwareManager *hardware = nullptr)
    {
        m_page = std::make_unique<PosPage>(vault(), hardware);
        m_page->setQuestions(&questions);
        m_page->resize(1440, 900);
        m_page->show();
        if (!QTest::qWaitForWindowExposed(m_page.get())) return nullptr;
        return m_page.get();
    }
    void closePage() { m_page.reset(); }
    // The program ended and started again: the page and the vault object go,
    // and a new vault opens the same folder (open the page again after).
    bool reopenVault()
    {
        closePage();
        m_fresh->recreate();
        opened = m_fresh->open().isEmpty();
        return opened;
    }

    // The `action` button ("minus", "plus", "remove", "quantity") of cart row `row`.
    QPushButton *rowAction(int row, const char *action) const
    {
        for (QTableWidget *table : m_page->findChildren<QTableWidget *>())
            for (int column = 0; column < table->columnCount(); ++column)
                if (QWidget *cell = table->cellWidget(row, column))
                    for (QPushButton *b : cell->findChildren<QPushButton *>())
                        if (b->property("cartAction").toString() == QLatin1String(action)) return b;
        return nullptr;
    }

    // A widget by its object name or, where the style sheet owns the name, by
    // the part of the till it is.
    template <class T> T *find(const QString &name) const
    {
        if (T *named = m_page->findChild<T *>(name)) return named;
        for (T *w : m_page->findChildren<T *>())
            if (w->property("tillPart").toString() == name) return w;
        return nullptr;
    }
    QPushButton *chip(const QString &method) const
    {
        for (QPushButton *b : m_page->findChildren<QPushButton *>())
            if (b->property("payMethod").toString() == method) return b;
        return nullptr;
    }
    QString text(const QString &part) const
    {
        if (auto *l = find<QLabel>(part)) return l->text();
        return QStringLiteral("<no %1>").arg(part);
    }

    // Sells the cart for cash through the Complete Sale button, as a cashier
    // would; true when the sale took the cart.
    bool sellForCash() { return sellCartForCash(m_page.get(), questions); }

    // The cart table's button of a row ("minus", "quantity", "plus", "remove").
    QPushButton *cartButton(int row, const QString &action) const
    {
        auto *table = find<QTableWidget>(QStringLiteral("CartTable"));
        for (int column : {1, 3}) {
            QWidget *cell = table->cellWidget(row, column);
            if (!cell) continue;
            for (QPushButton *b : cell->findChildren<QPushButton *>())
                if (b->property("cartAction").toString() == action) return b;
        }
        return nullptr;
    }

private:
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<PosPage> m_page;
};

} // namespace solvanta::test
