/*
 * Builds plain-text answers and turns a status and its headers into the bytes that go before a
 * body, which head() itself leaves out.
 */
#include "server/http/http_response.h"

#include <QHash>

namespace server {

namespace {

QByteArray reasonPhrase(int status)
{
    static const QHash<int, QByteArray> phrases = {
        {100, "Continue"},
        {200, "OK"},
        {206, "Partial Content"},
        {400, "Bad Request"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {413, "Content Too Large"},
        {416, "Range Not Satisfiable"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {503, "Service Unavailable"},
    };
    // A status missing from the table still gives a well-formed line: 418 becomes "HTTP/1.1 418
    // Status".
    return phrases.value(status, "Status");
}

} // namespace

HttpResponse HttpResponse::text(int status, const QByteArray &text)
{
    return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, text};
}

QByteArray HttpResponse::head(qint64 contentLength, bool keepAlive) const
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    // Both headers are added here, so a Content-Length or Connection put in headers as well would
    // appear twice. The length is an argument because a streamed body is not held in body.
    head += "Content-Length: " + QByteArray::number(contentLength) + "\r\nConnection: "
        + (keepAlive ? "keep-alive" : "close") + "\r\n\r\n";
    return head;
}

} // namespace server
