#pragma once

#include <QByteArray>
#include <QString>

namespace server {

struct MaterialEntry;

// The file the server hands out for a material, made from its catalogue entry alone so
// that the same material always gives the same bytes: a one-page PDF for kinds that name
// PDF, a UTF-8 text handout for every other kind.
struct MaterialHandout
{
    QString fileName; // "<materialId>.pdf" or "<materialId>.txt"
    QByteArray contentType;
    QByteArray bytes;
    // Content-Disposition: the plain name, and the title as the name to save under.
    QByteArray contentDisposition;

    static QString fileNameOf(const MaterialEntry &material);
    static MaterialHandout of(const MaterialEntry &material);
};

} // namespace server
