// The number forms the overview and analytics pages show, in English whatever
// the interface language, and the refresh both pages make on a vault change.
#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace solvanta {

inline const QLocale &englishLocale()
{
    static const QLocale locale(QLocale::English);
    return locale;
}

// "KES 12,500.00"; with 0 decimals "KES 12,500".
inline QString moneyText(const QString &currency, double amount, int decimals = 2)
{
    return currency + QLatin1Char(' ') + englishLocale().toString(amount, 'f', decimals);
}

// A vault change refreshes a shown page once on the next turn of the event
// loop, however many changes that turn brought; a hidden page only notes it
// and refreshes when it is shown (call shown() from its showEvent).
class RefreshWhenShown {
public:
    RefreshWhenShown(QWidget *page, std::function<void()> refresh) : m_page(page), m_refresh(std::move(refresh)) {}

    void changed()
    {
        if (!m_page->isVisible()) {
            m_stale = true;
            return;
        }
        if (m_queued) return;
        m_queued = true;
        QTimer::singleShot(0, m_page, [this]() {
            m_queued = false;
            run();
        });
    }
    void shown()
    {
        if (m_stale) run();
    }
    // The refresh ran by other means: nothing is owed.
    void ran() { m_stale = false; }

private:
    void run()
    {
        m_stale = false;
        m_refresh();
    }

    QWidget *m_page;
    std::function<void()> m_refresh;
    bool m_stale = false;
    bool m_queued = false;
};

} // namespace solvanta
