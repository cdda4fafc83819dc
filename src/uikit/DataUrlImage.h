#pragma once

#include <QImage>
#include <QString>

namespace solvanta {

// An image stored as text: a "data:" URL (everything after its first comma is
// the base64) or bare standard base64. Null for empty or undecodable text.
QImage imageFromDataUrl(const QString &text);

} // namespace solvanta
