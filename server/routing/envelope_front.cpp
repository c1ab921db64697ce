#include "server/routing/envelope_front.h"

#include "server/http/request_log_line.h"
#include "server/routing/action_answers.h"

#include <QElapsedTimer>
#include <QSslCertificate>
#include <QSslKey>

namespace server {

EnvelopeFront::EnvelopeFront(const ActionRouter &router, bool gatewayWrap, QObject *parent)
    : QObject(parent), m_router(router), m_gatewayWrap(gatewayWrap)
{
    m_server.route(QStringLiteral("/backendCore"), QHttpServerRequest::Method::Post,
                   [this](const QHttpServerRequest &request) { return handleEnvelope(request); });
}

quint16 EnvelopeFront::listen(const QHostAddress &address, quint16 port,
                              const QSslCertificate &certificate, const QSslKey &key)
{
    m_server.sslSetup(certificate, key);
    return m_server.listen(address, port);
}

QHttpServerResponse EnvelopeFront::handleEnvelope(const QHttpServerRequest &request) const
{
    QElapsedTimer elapsed;
    elapsed.start();
    const std::optional<Json> envelope = parseJson(request.body());
    const bool wellFormed = envelope && envelope->is_object();

    const ActionReply reply = wellFormed
        ? m_router.dispatch(*envelope)
        : ActionReply{failureAnswer("BAD_REQUEST", QStringLiteral("请求格式无效")), 400};

    RequestLogLine logLine = wellFormed ? RequestLogLine::forEnvelope(*envelope) : RequestLogLine{};
    logLine.time = QDateTime::currentDateTimeUtc();
    logLine.setOutcome(reply.answer);
    logLine.elapsedMs = elapsed.elapsed();
    writeLogLine(logLine.format());
    return toResponse(reply);
}

QHttpServerResponse EnvelopeFront::toResponse(const ActionReply &reply) const
{
    // Behind a gateway the answer travels as the JSON text inside {"body": …}.
    const Json sent = m_gatewayWrap ? Json{{"body", dumpJson(reply.answer).toStdString()}}
                                    : reply.answer;
    return QHttpServerResponse(QByteArrayLiteral("application/json; charset=utf-8"), dumpJson(sent),
                               QHttpServerResponse::StatusCode(reply.httpStatus));
}

} // namespace server
