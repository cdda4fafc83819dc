#include "shell/auth/RecoveryCodeDialog.h"

#include "uikit/Glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace solvanta {

RecoveryCodeDialog::RecoveryCodeDialog(const QString &code, const QString &email, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Your Recovery Code — Solvanta Desk"));
    setModal(true);
    setMinimumWidth(500);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 24, 26, 24);
    layout->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(createIconBadge(0xF084, QStringLiteral("#4F46E5"), 44, this), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *title = new QLabel(QStringLiteral("Keep Your Recovery Code Safe"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 800;"));
    titles->addWidget(title);
    auto *account = new QLabel(QStringLiteral("Owner account: %1").arg(email), this);
    account->setTextFormat(Qt::PlainText);
    account->setStyleSheet(QStringLiteral("font-size: 12.5px; font-weight: 600; color: #4F46E5;"));
    titles->addWidget(account);
    header->addLayout(titles, 1);
    layout->addLayout(header);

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
