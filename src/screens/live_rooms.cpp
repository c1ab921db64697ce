/*
 * Turns a session id into a started LiveRoom and later takes that room down, remaining its parent
 * in between.
 */
#include "screens/live_rooms.h"

#include "catalogue/catalogue_store.h"

#include <QQmlEngine>

LiveRooms::LiveRooms(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(dependencies)
{
}

LiveRoom *LiveRooms::open(const QString &liveId)
{
    const std::optional<LiveSessionRecord> session = m_deps.catalogue.liveSessionById(liveId);
    if (!session)
        return nullptr;
    LiveRoom::Dependencies deps{m_deps.backend, m_deps.account, m_deps.device, m_deps.clock,
                                m_engineFactory};
    auto *room = new LiveRoom(std::move(deps), *session, m_deps.catalogue.courseLabelOf(*session), this);
    // Keeps the QML garbage collector from deleting a room that C++ owns.
    QQmlEngine::setObjectOwnership(room, QQmlEngine::CppOwnership);
    room->start();
    return room;
}

void LiveRooms::close(LiveRoom *room)
{
    if (!room || room->parent() != this)
        return;
    room->close();
    // Deferred, so that the page's current event can finish with the room.
    room->deleteLater();
}
