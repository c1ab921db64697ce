#pragma once

#include "core/json.h"

#include <QHash>
#include <functional>

class Database;

// Dispatches a request envelope to the handler registered for its `action`. Each domain
// registers its handlers from its own file; the router knows none of them.
class ActionRouter
{
public:
    // Gets the whole envelope and the database, gives the answer object.
    using Handler = std::function<Json(const Json &envelope, Database &database)>;

    struct Reply
    {
        int httpStatus = 200;
        Json answer;
    };

    explicit ActionRouter(Database &database) : m_database(database) {}

    void add(const QString &action, Handler handler);

    // A missing or unknown action gives UNKNOWN_ACTION; a handler that throws gives
    // INTERNAL_ERROR with HTTP 500, so one faulty request never takes the server down.
    Reply dispatch(const Json &envelope) const;

private:
    Database &m_database;
    QHash<QString, Handler> m_handlers;
};
