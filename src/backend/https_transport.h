#pragma once

#include "backend/backend_transport.h"

#include <QUrl>
#include <chrono>

// Posts the envelope as JSON over HTTPS, one connection per exchange, with a time limit
// for each of the three steps (connection and TLS, response headers, body).
class HttpsTransport final : public BackendTransport
{
public:
    struct Settings
    {
        QUrl endpoint;
        QString extraCaFile; // trusted in addition to the system store; empty for none
        std::chrono::milliseconds connectTimeout{15000};
        std::chrono::milliseconds headersTimeout{15000};
        std::chrono::milliseconds bodyTimeout{20000};
    };

    explicit HttpsTransport(Settings settings);

    QCoro::Task<Json> exchange(Json envelope) override;

private:
    Settings m_settings;
};
