#pragma once

#include "server/http/http_request.h"
#include "server/http/http_response.h"

#include <QHash>
#include <functional>

namespace server {

// The routes of the server by the first segment of the path ("backendCore", "media", …).
// A handler reads the rest of the path itself and answers through the exchange.
class HttpRoutes
{
public:
    using Handler = std::function<void(const HttpRequest &request, HttpExchange &exchange)>;

    void add(const QByteArray &method, const QString &firstSegment, Handler handler);

    // 404 for a path no route has; 405 for a method the path's routes do not take.
    void dispatch(const HttpRequest &request, HttpExchange &exchange) const;

private:
    QHash<QString, QHash<QByteArray, Handler>> m_routes;
};

} // namespace server
