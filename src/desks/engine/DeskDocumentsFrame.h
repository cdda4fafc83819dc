// What the documents page's desks share beyond the table rows: an action that
// issued an invoice, receipt or order shows it in the archive at once, and a
// figure the operator must type (a vault count, a hammer price) starts blank
// instead of at a value that could be accepted without looking.
#pragma once

#include "desks/engine/DeskSpec.h"

class QAbstractSpinBox;
class QWidget;

namespace solvanta {

// Brings the owning documents page's archive in line after an action that
// issued a document, when the page is showing. The page reads only what moved
// since its last refresh, so this costs one document, not the archive.
void deskShowIssuedDocument(QWidget *owner, const DeskSpec &spec, const DeskReply &reply);

// A required number shows blank at its minimum; read there it counts as not typed.
void deskMarkRequiredNumber(const DeskInput &input, QAbstractSpinBox *spin);
bool deskRequiredNumberBlank(const DeskInput &input, const QWidget *widget);

} // namespace solvanta
