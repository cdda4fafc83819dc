// Every toast a program's windows show, title and message, in the order
// shown: a newer toast replaces the older on screen, so a test that waits for
// one answer among several reads them here.
//
//     ToastLog toasts;                 // installed on the application
//     QVERIFY(QTest::qWaitFor([&] { return !toasts.titled("Receipt").isEmpty(); }));
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QStringList>

namespace solvanta::test {

class ToastLog : public QObject {
public:
    ToastLog() { QCoreApplication::instance()->installEventFilter(this); }
    ~ToastLog() override
    {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    }

    QList<QStringList> shown;

    // The toasts whose title starts with `prefix`, oldest first.
    QList<QStringList> titled(const QString &prefix) const
    {
        QList<QStringList> out;
        for (const QStringList &t : shown)
            if (t.value(0).startsWith(prefix)) out << t;
        return out;
    }
    QString summary() const
    {
        QStringList out;
        for (const QStringList &t : shown)
            out << t.join(QLatin1Char('|'));
        return out.join(QLatin1String(" / "));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("FloatingToastCard")) {
            QStringList texts;
            for (QLabel *label : watched->findChildren<QLabel *>())
                if (!label->text().isEmpty()) texts << label->text();
            shown << texts;
        }
        return false;
    }
};

} // namespace solvanta::test
