#include "desks/engine/DeskDocumentsFrame.h"

#include <QDoubleSpinBox>
#include <QMetaObject>
#include <QSpinBox>
#include <QWidget>

namespace solvanta {

void deskShowIssuedDocument(QWidget *owner, const DeskSpec &spec, const DeskReply &reply)
{
    if (!owner || !reply.ok || reply.documentId.isEmpty() || spec.pageKey != QLatin1String("documents")) return;
    // A desk opened without the page (the hub before the page exists) has
    // nothing to bring up to date.
    if (owner->metaObject()->indexOfMethod("refresh()") < 0) return;
    // A hidden page (the desk embedded in the window's module view) catches
    // up on its own when it is shown again; reading for it now is wasted.
    if (!owner->isVisible()) return;
    // Listed under refreshes as well: it ran already, and a second run with
    // nothing new would only read the archive's stamp.
    if (spec.refreshes.contains(QStringLiteral("refresh"))) return;
    QMetaObject::invokeMethod(owner, "refresh", Qt::DirectConnection);
}

void deskMarkRequiredNumber(const DeskInput &input, QAbstractSpinBox *spin)
{
    if (!input.required || !spin) return;
    // The minimum stands for "not typed yet": a space, since an empty
    // special text would show the number itself.
    spin->setSpecialValueText(QStringLiteral(" "));
    if (auto *d = qobject_cast<QDoubleSpinBox *>(spin)) d->setValue(d->minimum());
    if (auto *i = qobject_cast<QSpinBox *>(spin)) i->setValue(i->minimum());
}

bool deskRequiredNumberBlank(const DeskInput &input, const QWidget *widget)
{
    if (!input.required) return false;
    if (auto *d = qobject_cast<const QDoubleSpinBox *>(widget)) return d->value() <= d->minimum();
    if (auto *i = qobject_cast<const QSpinBox *>(widget)) return i->value() <= i->minimum();
    return false;
}

} // namespace solvanta
