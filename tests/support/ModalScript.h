// Answers the modal dialogs that open next, one step per dialog, from inside
// each dialog's own event loop, as a person at the window would:
//
//     ModalScript script({[](QWidget *dialog) { /* click what a person clicks */ }});
//     QTest::mouseClick(button, Qt::LeftButton); // opens the dialog
//     QVERIFY(script.finished());
//
// A dialog nobody expected is named (unexpected()) and rejected, so the test
// fails instead of waiting for ever.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

namespace solvanta::test {

class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget *)>;
    explicit ModalScript(std::deque<Step> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last) return;
            m_last = modal;
            if (m_steps.empty()) {
                m_unexpected << QString::fromLatin1(modal->metaObject()->className());
                if (auto *dialog = qobject_cast<QDialog *>(modal)) dialog->reject();
                return;
            }
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            step(modal);
        });
        m_timer.start();
    }
    bool finished() const { return m_steps.empty(); }
    QStringList unexpected() const { return m_unexpected; }

private:
    QStringList m_unexpected;
    std::deque<Step> m_steps;
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

} // namespace solvanta::test
