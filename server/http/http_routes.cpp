/*
 * Finds the handler for a request in a table keyed by first path segment and then by method, and
 * answers 404 or 405 itself when a lookup fails.
 */
#include "server/http/http_routes.h"

namespace server {

void HttpRoutes::add(const QByteArray &method, const QString &firstSegment, Handler handler)
{
    // Adding the same method and segment again replaces the earlier handler.
    m_routes[firstSegment].insert(method, std::move(handler));
}

void HttpRoutes::dispatch(const HttpRequest &request, HttpExchange &exchange) const
{
    // The segment is compared after percent-decoding, so "/%6Dedia" finds the routes of "media".
    const auto byMethod = m_routes.constFind(request.segments().value(0));
    if (byMethod == m_routes.constEnd()) {
        exchange.respond(HttpResponse::text(404, "not found\n"));
        return;
    }
    const auto handler = byMethod->constFind(request.method);
    if (handler == byMethod->constEnd()) {
        HttpResponse refusal = HttpResponse::text(405, "method not allowed\n");
        refusal.headers.append({"Allow", byMethod->keys().join(", ")});
        exchange.respond(refusal);
        return;
    }
    (*handler)(request, exchange);
}

} // namespace server
