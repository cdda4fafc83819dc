/*
 * Swaps the captions of a live widget tree between languages. The first text seen on a widget is
 * stored as a dynamic property on that widget, and later passes translate from this stored text,
 * never from what is on show, so one translation is not fed into the next. That makes order
 * matter: the first pass has to meet the widgets while they still carry their English texts.
 * Applying a language sets the direction first and then walks the root and its descendants,
 * handing each widget to a handler chosen by its class.
 */
#include "uikit/Retranslation.h"

#include "platform/localisation/UiLanguages.h"
#include "platform/localisation/UiTranslation.h"
#include "uikit/Glyphs.h"
#include "uikit/Theme.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QTableWidget>

namespace solvanta {

namespace {

// Compares the end of the name because className() includes the namespace:
// "solvanta::SegmentedBar" matches "SegmentedBar". The widget's class header is then not needed
// here.
bool classNameEndsWith(const QWidget *widget, const char *suffix)
{
    return QLatin1String(widget->metaObject()->className()).endsWith(QLatin1String(suffix));
}

// The English caption remembered on the widget, captured from `current` the
// first time a non-empty one is seen.
QString rememberedCaption(QObject *object, const char *key, const QString &current)
{
    // Once stored, the caption is not replaced, even if the program later gives the widget another
    // text. An empty one is not stored, so a widget filled later is still captured on a later
    // pass.
    QString orig = object->property(key).toString();
    if (orig.isEmpty() && !current.isEmpty()) {
        orig = current;
        object->setProperty(key, orig);
    }
    return orig;
}

void retranslateSegments(const QString &code, QWidget *bar)
{
    // The bar is reached through its meta-object by method name. If the call fails, the count
    // stays 0 and the bar is left alone.
    int n = 0;
    if (!QMetaObject::invokeMethod(bar, "segmentCount", Qt::DirectConnection, Q_RETURN_ARG(int, n)))
        n = 0;
    for (int i = 0; i < n; ++i) {
        // One property for each position, such as "sd_orig_seg_0" for the first segment, so an
        // original belongs to an index and not to a particular segment.
        const QByteArray key = QStringLiteral("sd_orig_seg_%1").arg(i).toLatin1();
        QString orig = bar->property(key.constData()).toString();
        if (orig.isEmpty()) {
            QMetaObject::invokeMethod(bar, "segmentLabel", Qt::DirectConnection, Q_RETURN_ARG(QString, orig),
                                      Q_ARG(int, i));
            if (orig.isEmpty())
                continue;
            bar->setProperty(key.constData(), orig);
        }
        QMetaObject::invokeMethod(bar, "setSegmentLabel", Qt::DirectConnection, Q_ARG(int, i),
                                  Q_ARG(QString, translateUi(orig, code)));
    }
}

} // namespace

void retranslateWidget(const QString &code, QWidget *widget)
{
    if (!widget)
        return;
    // The two tests by class name come before the button and label tests, so these widgets are
    // settled here whatever they derive from.
    if (classNameEndsWith(widget, "SidebarNavItem")) {
        const QString orig = rememberedCaption(widget, "sd_orig_text", widget->property("label").toString());
        if (!orig.isEmpty())
            widget->setProperty("label", translateUi(orig, code));
        return;
    }
    if (classNameEndsWith(widget, "SegmentedBar")) {
        retranslateSegments(code, widget);
        return;
    }
    if (qobject_cast<QPushButton *>(widget) || qobject_cast<QCheckBox *>(widget)) {
        // Both accepted classes derive from QAbstractButton, so the static cast holds. Other
        // button classes, such as radio buttons, fall through unchanged.
        auto *button = static_cast<QAbstractButton *>(widget);
        const QString orig = rememberedCaption(button, "sd_orig_text", button->text());
        if (orig.isEmpty())
            return;
        const QString t = translateUi(orig, code);
        if (button->text() != t)
            button->setText(t);
        return;
    }
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        QString orig = label->property("sd_orig_text").toString();
        const QString current = label->text();
        // The length limit applies only until a caption is stored: a text of 61 characters is
        // skipped, and the label is looked at again on the next pass.
        if (orig.isEmpty()) {
            // Long texts are paragraphs or figures, never dictionary captions.
            if (current.isEmpty() || current.size() > 60)
                return;
            orig = current;
            label->setProperty("sd_orig_text", orig);
        }
        const QString t = translateUi(orig, code);
        const QString before = label->text();
        // A translation equal to the original may mean the dictionary has no entry, and the label
        // may show a live figure by now. Say "12" was stored and "15" is on show: if every lookup
        // gives "12" back, neither branch runs and "15" stays. In English the original is restored
        // only when Swahili or French has a different text for it, which marks it as a real
        // caption.
        if (t != orig) {
            label->setText(t);
        } else if (code == QLatin1String("en") &&
                   (translateUi(orig, QStringLiteral("sw")) != orig || translateUi(orig, QStringLiteral("fr")) != orig)) {
            label->setText(orig);
        }
        // A status pill is sized from its text: resize it around the new one.
        if (label->text() != before && label->objectName() == QLatin1String("PillText") &&
            label->parentWidget())
            fitStatusPill(label->parentWidget()->parentWidget());
        return;
    }
    if (auto *table = qobject_cast<QTableWidget *>(widget)) {
        for (int c = 0; c < table->columnCount(); ++c) {
            // Null for a column that was never given a header item; such a column keeps the number
            // the table draws itself.
            QTableWidgetItem *header = table->horizontalHeaderItem(c);
            if (!header)
                continue;
            const QByteArray key = QStringLiteral("sd_orig_hdr_%1").arg(c).toLatin1();
            const QString orig =
                rememberedCaption(table, key.constData(), header->data(Qt::DisplayRole).toString());
            if (orig.isEmpty())
                continue;
            header->setData(Qt::DisplayRole, translateUi(orig, code));
        }
    }
}

void applyUiLanguage(QWidget *root, const QString &languageCode)
{
    if (!root)
        return;
    // The comparison with "en" further down is exact and retranslateWidget does not tidy its
    // argument, so " EN " has to become "en" before the walk.
    const QString code = languageCode.trimmed().toLower();
    const bool rightToLeft = normalizeLanguageCode(code).rightToLeft;
    // Children without a direction of their own inherit this one, so setting it on the root is
    // enough.
    root->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // The interface's words in a right-to-left language are shaped wherever
    // they are drawn, in this window and in every dialog opened over it.
    setRightToLeftInterface(rightToLeft);
    retranslateWidgetTree(code, root);
}

void retranslateWidgetTree(const QString &languageCode, QWidget *root)
{
    if (!root)
        return;
    const QString code = languageCode.trimmed().toLower();
    retranslateWidget(code, root);
    // findChildren leaves out the root, which is why it is handled separately above. The list is
    // complete before the first caption changes.
    const auto children = root->findChildren<QWidget *>(QString(), Qt::FindChildrenRecursively);
    for (QWidget *child : children)
        retranslateWidget(code, child);
}

} // namespace solvanta
