// A PDF file that is either written whole or not at all.
#pragma once

#include <QPrinter>
#include <QString>

#include <functional>

namespace solvanta {

// A PDF is complete when it starts as one and ends with its end-of-file marker.
bool isCompletePdf(const QString &path);

// Points a PDF printer of the given mode at a temporary file beside filePath
// and hands it to `paint` (which sets the page up and paints); the file is put
// in place, over an old one, only once it is complete. False, with the reason,
// when it could not be written whole; nothing is left behind then.
bool writeWholePdf(const QString &filePath, QPrinter::PrinterMode mode, const std::function<void(QPrinter &)> &paint,
                   QString *error = nullptr);

} // namespace solvanta
