#pragma once

#include "server/http/http_response.h"
#include "server/routing/action_router.h"

#include <QObject>

namespace server {

class HttpRoutes;

// The action face of the server: POST /backendCore takes a JSON envelope, hands it to the
// router and answers its reply, wrapped as {"body": text} behind a gateway. One log line
// per request on stderr.
class EnvelopeFront : public QObject
{
    Q_OBJECT

public:
    EnvelopeFront(const ActionRouter &router, bool gatewayWrap, QObject *parent = nullptr);

    void addRoutes(HttpRoutes &routes);

private:
    HttpResponse toResponse(const ActionReply &reply) const;

    const ActionRouter &m_router;
    const bool m_gatewayWrap;
};

} // namespace server
