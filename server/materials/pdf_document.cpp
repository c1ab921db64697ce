#include "server/materials/pdf_document.h"

#include <QList>

namespace server {

namespace {

// A PDF literal string of the ASCII printable characters, with its delimiters escaped.
QByteArray literalString(const QString &text)
{
    QByteArray literal = "(";
    for (const QChar c : text) {
        const char ascii = c.unicode() >= 0x20 && c.unicode() < 0x7F ? char(c.unicode()) : '?';
        if (ascii == '(' || ascii == ')' || ascii == '\\')
            literal += '\\';
        literal += ascii;
    }
    return literal + ')';
}

// A PDF text string as UTF-16BE with its byte order mark, written in hex.
QByteArray utf16HexString(const QString &text)
{
    QByteArray utf16 = "\xFE\xFF";
    for (const QChar c : text) {
        utf16 += char(c.unicode() >> 8);
        utf16 += char(c.unicode() & 0xFF);
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

QByteArray pageContent(const QStringList &lines)
{
    QByteArray content = "BT /F1 12 Tf 18 TL 56 780 Td\n";
    for (const QString &line : lines)
        content += literalString(line) + " Tj T*\n";
    return content + "ET\n";
}

} // namespace

QByteArray pdfDocument(const QString &title, const QStringList &lines)
{
    const QByteArray content = pageContent(lines);
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842]"
        " /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
            + "endstream",
        "<< /Title " + utf16HexString(title) + " /Producer (veltrano-server) >>",
    };

    // The binary comment line tells transfer tools that the file is not plain text.
    QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xrefOffset = pdf.size();
    // Every cross-reference entry is exactly 20 bytes, its end of line included.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
        + " /Root 1 0 R /Info 6 0 R >>\nstartxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return pdf;
}

} // namespace server
