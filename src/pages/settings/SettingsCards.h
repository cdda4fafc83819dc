// The card every settings section is made of: a framed panel whose first row
// is an icon badge and the section's title.
#pragma once

#include "uikit/Glyphs.h"
#include "uikit/ResizeWatch.h"
#include "uikit/WhenShown.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace solvanta {

inline QFrame *settingsCard(const QString &title, int glyph, const QString &accent, QWidget *parent,
                            QVBoxLayout **layoutOut)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("Card"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    auto *head = new QHBoxLayout;
    head->addWidget(createIconBadge(glyph, accent, 38, card));
    auto *label = new QLabel(title, card);
    label->setObjectName(QStringLiteral("SectionTitle"));
    head->addWidget(label);
    head->addStretch(1);
    layout->addLayout(head);
    *layoutOut = layout;
    return card;
}

// A card whose head is a 38 px icon badge beside a title over a muted,
// word-wrapped line; *subtitleOut (when asked) receives that line.
inline QFrame *titledSettingsCard(QWidget *parent, int glyph, const QString &accent, const QString &title,
                                  const QString &subtitle, const QMargins &margins, int spacing,
                                  QVBoxLayout **layoutOut, QLabel **subtitleOut = nullptr)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("Card"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    auto *head = new QHBoxLayout;
    head->addWidget(createIconBadge(glyph, accent, 38, card), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    auto *titleLabel = new QLabel(title, card);
    titleLabel->setObjectName(QStringLiteral("SectionTitle"));
    titleLabel->setWordWrap(true);
    auto *sub = new QLabel(subtitle, card);
    sub->setObjectName(QStringLiteral("Muted"));
    sub->setWordWrap(true);
    titles->addWidget(titleLabel);
    titles->addWidget(sub);
    head->addLayout(titles, 1);
    layout->addLayout(head);
    *layoutOut = layout;
    if (subtitleOut) *subtitleOut = sub;
    return card;
}

// The long sections scroll inside the page rather than stretch it. The
// content, whole from the start, is held hidden in the area and laid into it
// when the area is first shown, so a section behind another is not styled
// and measured with the page.
inline QScrollArea *wrapInSettingsScroll(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("SettingsScroll"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content->setObjectName(QStringLiteral("SettingsScrollInner"));
    content->setParent(area);
    content->hide();
    new WhenShown(area, [area, content]() { area->setWidget(content); });
    return area;
}

} // namespace solvanta
