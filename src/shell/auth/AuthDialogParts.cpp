/*
 * Assembles layouts and labels that belong to the calling dialog through Qt's parent chain, so the
 * functions keep no state and callers have nothing to delete.
 */
#include "shell/auth/AuthDialogParts.h"

#include "uikit/Glyphs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace solvanta {

QVBoxLayout *createCodeDialogLayout(QDialog *dialog, const QString &windowTitle)
{
    dialog->setWindowTitle(windowTitle);
    dialog->setModal(true);
    dialog->setMinimumWidth(500);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(26, 24, 26, 24);
    layout->setSpacing(14);
    return layout;
}

void addCodeDialogHeader(QVBoxLayout *layout, QWidget *parent, int codePoint, const QString &accent,
                         const QString &title, const QString &titleColor, const QString &subtitle)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(createIconBadge(codePoint, accent, 44, parent), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *titleLabel = new QLabel(title, parent);
    QString titleStyle = QStringLiteral("font-size: 18px; font-weight: 800;");
    if (!titleColor.isEmpty()) titleStyle += QStringLiteral(" color: %1;").arg(titleColor);
    titleLabel->setStyleSheet(titleStyle);
    titles->addWidget(titleLabel);
    auto *subtitleLabel = new QLabel(subtitle, parent);
    subtitleLabel->setTextFormat(Qt::PlainText);
    subtitleLabel->setStyleSheet(
        QStringLiteral("font-size: 12.5px; font-weight: 600; color: %1;").arg(accent));
    titles->addWidget(subtitleLabel);
    header->addLayout(titles, 1);
    layout->addLayout(header);
}

void showDialogBanner(QLabel *banner, const QString &text, const char *styleSheet)
{
    banner->setStyleSheet(QLatin1String(styleSheet));
    banner->setText(text);
    banner->show();
    QWidget *dialog = banner->window();
    // The banner has just appeared or changed its text. Activating the layout now brings
    // sizeHint() up to date before it is read, instead of on a later pass of the event loop. The
    // banner's window must have a layout.
    dialog->layout()->activate();
    // The dialog grows but does not shrink: at 400 px with a hint of 460 it becomes 460, while one
    // the user dragged to 600 stays there.
    if (dialog->height() < dialog->sizeHint().height())
        dialog->resize(dialog->width(), dialog->sizeHint().height());
}

} // namespace solvanta
