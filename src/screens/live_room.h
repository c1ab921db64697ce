#pragma once

#include "catalogue/live_session_record.h"
#include "media/video_engine.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <chrono>

class AccountSummary;
class BackendClient;
class Clock;
class DeviceChannel;

// The live room of one session: asks the backend for this viewer's play authorisation,
// plays the stream on the standard video player and keeps the classroom gestures, which
// stay local to the room. There is no retry inside the room; entering again starts over.
class LiveRoom : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by LiveRooms")
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString liveUrl READ liveUrl NOTIFY changed)
    // Null until the player is initialised.
    Q_PROPERTY(VideoEngine *engine READ engine NOTIFY changed)
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString streamChip READ streamChip CONSTANT)
    Q_PROPERTY(QString recordChip READ recordChip CONSTANT)
    Q_PROPERTY(QString linkChip READ linkChip NOTIFY changed)
    Q_PROPERTY(QString onlineText READ onlineText CONSTANT)
    Q_PROPERTY(QString onlineFigure READ onlineFigure CONSTANT)
    Q_PROPERTY(QString reservedFigure READ reservedFigure CONSTANT)
    Q_PROPERTY(QString handoutFigure READ handoutFigure CONSTANT)
    Q_PROPERTY(QString replayFigure READ replayFigure CONSTANT)
    Q_PROPERTY(QString attendanceLabel READ attendanceLabel NOTIFY changed)
    Q_PROPERTY(QString handLabel READ handLabel NOTIFY changed)
    Q_PROPERTY(QString handoutsLabel READ handoutsLabel NOTIFY changed)
    Q_PROPERTY(bool attendanceSigned READ attendanceSigned NOTIFY changed)
    Q_PROPERTY(bool handRaised READ handRaised NOTIFY changed)
    Q_PROPERTY(bool handoutsOpen READ handoutsOpen NOTIFY changed)
    // Newest first.
    Q_PROPERTY(QStringList messages READ messages NOTIFY changed)
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY changed)
public:
    struct Dependencies
    {
        BackendClient &backend;
        const AccountSummary &account;
        DeviceChannel &device;
        Clock &clock;
        VideoEngineFactory createEngine;
    };

    // How long the player may take to open the stream.
    static constexpr std::chrono::milliseconds initializeLimit{20000};

    // `courseLabel` is the label of the session's course in the catalogue, "" for none.
    LiveRoom(Dependencies dependencies, LiveSessionRecord session, QString courseLabel,
             QObject *parent = nullptr);
    ~LiveRoom() override;

    // Authorises and starts the stream; the outcome shows in the status text.
    void start();

    QString statusText() const { return m_statusText; }
    QString liveUrl() const { return m_liveUrl; }
    VideoEngine *engine() const { return m_engine; }
    bool hasVideo() const { return m_engine != nullptr; }
    QString title() const;
    QString subtitle() const;
    QString streamChip() const;
    QString recordChip() const;
    QString linkChip() const;
    QString onlineText() const;
    QString onlineFigure() const { return QString::number(m_session.online); }
    QString reservedFigure() const { return QString::number(m_session.reserved); }
    QString handoutFigure() const { return QString::number(m_session.handoutCount); }
    QString replayFigure() const;
    QString attendanceLabel() const;
    QString handLabel() const;
    QString handoutsLabel() const;
    bool attendanceSigned() const { return m_attendanceSigned; }
    bool handRaised() const { return m_handRaised; }
    bool handoutsOpen() const { return m_handoutsOpen; }
    QStringList messages() const { return m_messages; }
    QString inputText() const { return m_inputText; }
    void setInputText(const QString &text);

public slots:
    void signAttendance();
    void toggleHand();
    void openHandouts();
    // Puts the trimmed input, or a queue notice when it is empty, into the list.
    void ask();
    // Puts the trimmed input into the list; an empty input does nothing.
    void send();
    // Leaves the room: the player is disposed, the input cleared, late answers dropped.
    void close();

signals:
    void changed();

private:
    QCoro::Task<> run();
    QCoro::Task<> play(QString url);
    // Static: after a wait the room may be gone, and no member may be called on it then.
    static bool isOpen(const QPointer<LiveRoom> &room) { return room && !room->m_closed; }
    void setStatus(const QString &text);
    void putOnTop(const QString &message);

    Dependencies m_deps;
    LiveSessionRecord m_session;
    QString m_courseLabel;
    bool m_closed = false;

    QString m_statusText = QStringLiteral("正在校验直播权限");
    QString m_liveUrl;
    QPointer<VideoEngine> m_engine;
    bool m_attendanceSigned = false;
    bool m_handRaised = false;
    bool m_handoutsOpen = false;
    QStringList m_messages = {QStringLiteral("老师晚上好"), QStringLiteral("这节课讲院校梯队吗"),
                              QStringLiteral("已签到")};
    QString m_inputText;
};
