#pragma once

#include <QHash>
#include <QString>

namespace solvanta {

// Interface language code -> (English caption -> translated caption).
using UiTranslationMap = QHash<QString, QHash<QString, QString>>;

// The built-in phrase dictionary of the most visible captions, built once on first use and
// read-only afterwards. Keys are the exact English captions (case-sensitive).
const UiTranslationMap &uiTranslations();

// The caption in the given interface language, or the text unchanged when the language has
// no table (English among them) or the table does not hold the caption. One or two leading
// spaces of the text are kept in front of the translation.
QString translateUi(const QString &text, const QString &languageCode);

} // namespace solvanta
