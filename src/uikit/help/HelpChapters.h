#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace solvanta {

// One chapter of the built-in user guide.
struct HelpChapter {
    QString id;
    int number = 0;
    QString title;
    QString headline;
    QString highlights;
    QString imagePath;
    QString imageCaption;
    int iconCodePoint = 0;
    QString accentColor;
    QString overview;
    QList<QPair<QString, QString>> steps;
    QStringList tips;
    QList<QPair<QString, QString>> faqs;
};

// The ten chapters, built once; callers may keep references into the list.
const QList<HelpChapter> &helpChapters();

} // namespace solvanta
