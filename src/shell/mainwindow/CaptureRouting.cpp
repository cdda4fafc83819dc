#include "shell/mainwindow/CaptureRouting.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>

namespace solvanta {

namespace {

struct Category {
    const char *label;
    QString value;
    QStringList hints;
    bool used = false;
};

bool isInside(const QWidget *widget, const QWidget *ancestor)
{
    return ancestor && widget && (widget == ancestor || ancestor->isAncestorOf(widget));
}

bool isPaymentAmount(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(kPaymentAmountProperty).toBool()) return true;
    }
    return false;
}

bool fillable(const QLineEdit *edit, const QWidget *excluded)
{
    return edit && !edit->isReadOnly() && edit->isEnabled() && edit->isVisible() && !isInside(edit, excluded) &&
           !isPaymentAmount(edit);
}

} // namespace

QString SmartCapture::text(const QString &key) const
{
    const QJsonValue v = fields.value(key);
    return v.isString() ? v.toString().trimmed() : QString();
}

double SmartCapture::total() const
{
    const QJsonValue v = fields.value(QStringLiteral("total"));
    return v.isDouble() ? v.toDouble() : 0.0;
}

SmartCapture makeSmartCapture(const QString &kind, const QString &rawText, const QJsonObject &fields)
{
    SmartCapture capture;
    capture.kind = kind.trimmed().toLower();
    capture.rawText = rawText.trimmed();
    capture.fields = fields;
    if (capture.kind == QLatin1String("barcode") && !capture.fields.contains(QStringLiteral("barcode")))
        capture.fields.insert(QStringLiteral("barcode"), capture.rawText);
    return capture;
}

QString scannedCodeKind(const QString &code, const PlateFinder &findPlate)
{
    if (code.contains(QLatin1String("<<")) || code.contains(QLatin1String("ID"))) return QStringLiteral("id_card");
    if (findPlate && !findPlate(code).isEmpty()) return QStringLiteral("plate");
    return QStringLiteral("barcode");
}

CaptureFill fillFromCapture(QWidget *target, const SmartCapture &capture, QWidget *excluded)
{
    CaptureFill result;
    auto fill = [&](QLineEdit *edit, const QString &value, const QString &label) {
        if (!fillable(edit, excluded) || value.isEmpty()) return false;
        edit->setText(value);
        ++result.count;
        result.filled << label + QStringLiteral(": ") + value;
        return true;
    };

    const QString fullName = capture.text(QStringLiteral("full_name"));
    std::vector<Category> categories = {
        {"Plate", capture.text(QStringLiteral("plate")),
         {QStringLiteral("plate"), QStringLiteral("reg"), QStringLiteral("vehicle"), QStringLiteral("serial"),
          QStringLiteral("imei")}},
        {"ID", capture.text(QStringLiteral("id_number")),
         {QStringLiteral("id "), QStringLiteral("id#"), QStringLiteral("national"), QStringLiteral("passport"),
          QStringLiteral("license")}},
        {"Phone", capture.text(QStringLiteral("phone")),
         {QStringLiteral("phone"), QStringLiteral("mobile"), QStringLiteral("tel"), QStringLiteral("07")}},
        {"Name", fullName.isEmpty() ? capture.text(QStringLiteral("vendor")) : fullName,
         {QStringLiteral("name"), QStringLiteral("customer"), QStringLiteral("client"),
          QStringLiteral("recipient"), QStringLiteral("vendor"), QStringLiteral("supplier"),
          QStringLiteral("patient")}},
        {"Ref", capture.text(QStringLiteral("mpesa_ref")),
         {QStringLiteral("ref"), QStringLiteral("mpesa"), QStringLiteral("m-pesa"), QStringLiteral("receipt"),
          QStringLiteral("code")}},
        {"Code", capture.text(QStringLiteral("barcode")),
         {QStringLiteral("barcode"), QStringLiteral("sku"), QStringLiteral("scan"), QStringLiteral("code"),
          QStringLiteral("serial")}},
    };

    if (target && !isInside(target, excluded)) {
        const auto edits = target->findChildren<QLineEdit *>();
        for (QLineEdit *edit : edits) {
            if (!fillable(edit, excluded)) continue;
            const QString hint = (edit->placeholderText() + QLatin1Char(' ') + edit->objectName()).toLower();
            if (hint.contains(QLatin1String("search"))) continue;
            for (Category &c : categories) {
                if (c.used || c.value.isEmpty()) continue;
                const bool matches = std::any_of(c.hints.cbegin(), c.hints.cend(),
                                                 [&](const QString &word) { return hint.contains(word); });
                if (!matches) continue;
                if (fill(edit, c.value, QLatin1String(c.label))) c.used = true;
                break;
            }
        }
    }

    if (result.count == 0) {
        auto *focused = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (focused) {
            QString value;
            for (const QString &candidate :
                 {capture.text(QStringLiteral("plate")), capture.text(QStringLiteral("barcode")),
                  capture.text(QStringLiteral("id_number")), fullName, capture.rawText}) {
                if (!candidate.isEmpty()) {
                    value = candidate;
                    break;
                }
            }
            fill(focused, value, capture.kind.toUpper());
        }
    }

    const double total = capture.total();
    if (total > 0 && target && !isInside(target, excluded)) {
        const auto spins = target->findChildren<QDoubleSpinBox *>();
        for (QDoubleSpinBox *spin : spins) {
            if (!spin->isEnabled() || !spin->isVisible() || spin->value() != 0.0 || spin->isReadOnly() ||
                isPaymentAmount(spin))
                continue;
            spin->setValue(total);
            ++result.count;
            result.filled << QStringLiteral("Amount: ") + QString::number(total, 'f', 2);
            break;
        }
    }
    return result;
}

} // namespace solvanta
