#include "shell/auth/RecoveryCodeDialog.h"

#include "shell/auth/AuthDialogParts.h"
#include "uikit/Glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace solvanta {

RecoveryCodeDialog::RecoveryCodeDialog(const QString &code, const QString &email, QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *layout = createCodeDialogLayout(this, QStringLiteral("Your Recovery Code — Solvanta Desk"));
    addCodeDialogHeader(layout, this, 0xF084, QStringLiteral("#4F46E5"),
                        QStringLiteral("Keep Your Recovery Code Safe"), QString(),
                        QStringLiteral("Owner account: %1").arg(email));

    auto *info =
        new QLabel(QStringLiteral("Write this code down and keep it away from this computer. If you forget "
                                  "your password while the cloud cannot be reached, this code is the only "
                                  "way to reset it on this desk. It is shown only this once."),
                   this);
    info->setObjectName(QStringLiteral("Muted"));
    info->setWordWrap(true);
    layout->addWidget(info);

    auto *codeLabel = new QLabel(code, this);
    codeLabel->setObjectName(QStringLiteral("RecoveryCode"));
    codeLabel->setTextFormat(Qt::PlainText);
    codeLabel->setAlignment(Qt::AlignCenter);
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    codeLabel->setMinimumHeight(56);
    codeLabel->setStyleSheet(QStringLiteral(
        "QLabel { font-size: 19px; font-weight: 800; letter-spacing: 2px; font-family: monospace; "
        "border: 2px dashed #6366F1; border-radius: 10px; padding: 10px 14px; }"));
    layout->addWidget(codeLabel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *done = new QPushButton(QStringLiteral("  I Have Stored It Safely"), this);
    done->setObjectName(QStringLiteral("PrimaryBtn"));
    done->setIcon(glyphIcon(0xF058, Qt::white, 15));
    done->setMinimumHeight(42);
    done->setCursor(Qt::PointingHandCursor);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(done);
    layout->addLayout(buttons);
}

} // namespace solvanta
