#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace server {

// A minimal valid one-page PDF (1.4): lines of text in Helvetica from the top of an A4
// page, and title in the document information as UTF-16BE, so that viewers show a
// Chinese title although the page itself holds only ASCII (characters outside ASCII are
// drawn as "?"). The same input always gives the same bytes.
QByteArray pdfDocument(const QString &title, const QStringList &lines);

} // namespace server
