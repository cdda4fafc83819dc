// Captures that fill the fields of whatever the operator works in: from a
// phone or camera on the LAN, from the devices page, or a scanner burst while
// a dialog is open. The fill rules live here, apart from the window, so they
// can be checked on any widget tree.
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace solvanta {

struct SmartCapture {
    QString kind;    // trimmed, lower case: "plate", "id_card", "receipt", "barcode" or another
    QString rawText; // trimmed
    QJsonObject fields;

    // A text field trimmed; empty when missing or not a text.
    QString text(const QString &key) const;
    // The "total" number; 0 when missing or not a number.
    double total() const;
};

// A capture from its parts, kind and text trimmed, kind lower-cased. A
// "barcode" capture carries its text as the "barcode" field.
SmartCapture makeSmartCapture(const QString &kind, const QString &rawText, const QJsonObject &fields = {});

// Finds a vehicle plate in a text (empty: none); the capture readers supply it.
using PlateFinder = std::function<QString(const QString &text)>;

// The kind a scanner code is taken as while a dialog is open: "id_card" for
// an ID or passport line, "plate" when the finder sees a plate, else "barcode".
QString scannedCodeKind(const QString &code, const PlateFinder &findPlate);

// Marks an amount field (or a whole dialog) as money being paid: a capture
// never fills it, whatever its total says.
inline constexpr char kPaymentAmountProperty[] = "sd_payment_amount";

struct CaptureFill {
    int count = 0;
    QStringList filled; // "Label: value"
};

// Fills the editable line edits (and one zero amount spin box) inside target
// from the capture, then, when nothing matched, the focused line edit. A field
// inside `excluded` (the screen lock) is never touched.
CaptureFill fillFromCapture(QWidget *target, const SmartCapture &capture, QWidget *excluded);

} // namespace solvanta
