#include "uikit/SharedWidgets.h"

#include "uikit/Glyphs.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace solvanta {

void showToast(QWidget *anchor, const QString &title, const QString &message, bool warning)
{
    if (!anchor)
        return;
    QWidget *window = anchor->window();
    if (!window)
        return;

    // One toast per window: a newer one replaces the older at once.
    const auto older = window->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"));
    for (QFrame *card : older)
        card->deleteLater();

    auto *card = new QFrame(window);
    card->setObjectName(QStringLiteral("FloatingToastCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("QFrame#FloatingToastCard {  background-color: #0F172A;  border: 1px solid "
                                       "rgba(255, 255, 255, 0.14);  border-radius: 14px;}"));
    const QString accent = warning ? QStringLiteral("#F59E0B") : QStringLiteral("#10B981");

    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(16, 12, 18, 12);
    layout->setSpacing(12);
    layout->addWidget(createInlineGlyphIcon(warning ? 0xF06A : 0xF058, accent, 17, card));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    // The texts start next to the glyph in either direction, whatever script they are in.
    const Qt::Alignment leading =
        Qt::AlignAbsolute | Qt::AlignVCenter |
        (window->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    // Toast texts often carry a server's or a gateway's reply: they are shown
    // as the characters they are, never interpreted as markup.
    auto *titleLabel = new QLabel(title, card);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setAlignment(leading);
    titleLabel->setStyleSheet(
        QStringLiteral("color: #F8FAFC; font-size: 13px; font-weight: 700; background: transparent;"));
    texts->addWidget(titleLabel);
    if (!message.isEmpty()) {
        auto *messageLabel = new QLabel(message, card);
        messageLabel->setTextFormat(Qt::PlainText);
        messageLabel->setAlignment(leading);
        messageLabel->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11.5px; background: transparent;"));
        texts->addWidget(messageLabel);
    }
    layout->addLayout(texts, 0);

    card->adjustSize();
    const int width = qBound(260, card->sizeHint().width() + 8, 440);
    card->setFixedSize(width, card->sizeHint().height());
    // Over the content at the trailing edge, clear of the sidebar: the top right
    // corner, or the top left one under a right-to-left layout.
    const QRect box(qMax(16, window->width() - width - 26), 66, width, card->height());
    card->move(QStyle::visualRect(window->layoutDirection(), window->rect(), box).topLeft());
    card->show();
    card->raise();

    auto *effect = new QGraphicsOpacityEffect(card);
    card->setGraphicsEffect(effect);
    auto *fadeIn = new QPropertyAnimation(effect, "opacity", card);
    fadeIn->setObjectName(QStringLiteral("ToastFadeIn"));
    fadeIn->setDuration(180);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->setEasingCurve(QEasingCurve::OutCubic);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);

    // A child timer, so it dies with the card and a replaced toast never fades late.
    auto *dismiss = new QTimer(card);
    dismiss->setObjectName(QStringLiteral("ToastDismissTimer"));
    dismiss->setSingleShot(true);
    dismiss->setTimerType(Qt::CoarseTimer);
    dismiss->setInterval(2800);
    QObject::connect(dismiss, &QTimer::timeout, card, [card, effect]() {
        auto *fadeOut = new QPropertyAnimation(effect, "opacity", card);
        fadeOut->setObjectName(QStringLiteral("ToastFadeOut"));
        fadeOut->setDuration(260);
        fadeOut->setStartValue(1.0);
        fadeOut->setEndValue(0.0);
        fadeOut->setEasingCurve(QEasingCurve::InCubic);
        QObject::connect(fadeOut, &QPropertyAnimation::finished, card, &QObject::deleteLater);
        fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
    });
    dismiss->start();
}

} // namespace solvanta
