/*
 * Receives action envelopes over HTTP and turns the router's replies into responses. A body that
 * is not a JSON object is answered without reaching the router. Finished replies are sent or
 * dropped at once, others when their future completes, and each of these ways runs the same
 * closure, which writes the log line and builds the response.
 */
#include "server/routing/envelope_front.h"

#include "server/http/http_routes.h"
#include "server/http/request_log_line.h"
#include "server/routing/action_answers.h"

#include <QElapsedTimer>

namespace server {

EnvelopeFront::EnvelopeFront(const ActionRouter &router, bool gatewayWrap, QObject *parent)
    : QObject(parent), m_router(router), m_gatewayWrap(gatewayWrap)
{
}

void EnvelopeFront::addRoutes(HttpRoutes &routes)
{
    routes.add("POST", QStringLiteral("backendCore"), [this](const HttpRequest &request,
                                                            HttpExchange &exchange) {
        // Only the bare path is served; a further segment after backendCore gives 404, without a
        // log line from here.
        if (request.segments().size() != 1) {
            exchange.respond(HttpResponse::text(404, "not found\n"));
            return;
        }
        QElapsedTimer elapsed;
        elapsed.start();
        const std::optional<Json> envelope = parseJson(request.body);
        const bool wellFormed = envelope && envelope->is_object();
        QFuture<ActionReply> reply = wellFormed
            ? m_router.dispatch(*envelope, request.peer)
            : QtFuture::makeReadyFuture(
                ActionReply{failureAnswer("BAD_REQUEST", QStringLiteral("请求格式无效")), 400});

        // Taken from the envelope now, because the envelope is gone by the time a deferred reply
        // completes; the closure below holds copies of it and of the running timer.
        const RequestLogLine sent = wellFormed ? RequestLogLine::forEnvelope(*envelope) : RequestLogLine{};
        const auto answer = [this, sent, elapsed](const ActionReply &done) {
            RequestLogLine logLine = sent;
            logLine.time = QDateTime::currentDateTimeUtc();
            logLine.setOutcome(done.answer);
            if (done.lost)
                logLine.code = QStringLiteral("ANSWER_LOST");
            logLine.elapsedMs = elapsed.elapsed();
            writeLogLine(logLine.format());
            return toResponse(done);
        };
        if (reply.isFinished() && reply.result().lost) {
            answer(reply.result()); // logged all the same
            exchange.dropWithoutAnswer();
        } else if (reply.isFinished()) {
            exchange.respond(answer(reply.result()));
        } else {
            // Passing this as context runs the closure on this object's thread, and not at all
            // once the object is destroyed.
            exchange.respondLater(reply.then(this, answer));
        }
    });
}

HttpResponse EnvelopeFront::toResponse(const ActionReply &reply) const
{
    // Behind a gateway the answer travels as the JSON text inside {"body": …}.
    const Json sent = m_gatewayWrap ? Json{{"body", dumpJson(reply.answer).toStdString()}}
                                    : reply.answer;
    // Wrapped, {"success":true} is sent as {"body":"{\"success\":true}"}; the HTTP status stays
    // outside the wrapping.
    return {reply.httpStatus, {{"Content-Type", "application/json; charset=utf-8"}}, dumpJson(sent)};
}

} // namespace server
