#pragma once

#include "media/video_engine.h"
#include "screens/live_room.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class AccountSummary;
class BackendClient;
class CatalogueStore;
class Clock;
class DeviceChannel;

// Opens and closes live rooms for the catalogue's live sessions, one LiveRoom per open
// room page, built around the process-wide objects.
class LiveRooms : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the application")
public:
    // The engine factory is set once start-up has registered the media backend.
    struct Dependencies
    {
        BackendClient &backend;
        const AccountSummary &account;
        DeviceChannel &device;
        CatalogueStore &catalogue;
        Clock &clock;
    };

    explicit LiveRooms(Dependencies dependencies, QObject *parent = nullptr);

    void setEngineFactory(VideoEngineFactory factory) { m_engineFactory = std::move(factory); }

    // The started room of a session of the catalogue; null when there is no such session.
    Q_INVOKABLE LiveRoom *open(const QString &liveId);
    // The room page went away: the room stops and its player is disposed.
    Q_INVOKABLE void close(LiveRoom *room);

private:
    Dependencies m_deps;
    VideoEngineFactory m_engineFactory;
};
