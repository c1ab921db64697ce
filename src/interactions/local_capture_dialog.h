#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class BackendClient;
class CapturePictureSaver;
class CapturePlayer;
class Clock;

// The local capture dialog: grabs the current picture, has the backend authorise (and
// charge) it, and saves it on this machine. The picture and the request identifier live as
// long as the dialog, so a retry after an unconfirmed authorisation sends the same request
// for the same picture, and a retry after a failed save only saves again. While busy the
// dialog cannot be closed.
class LocalCaptureDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool authorized READ authorized NOTIFY changed)
    Q_PROPERTY(bool saved READ saved NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    // "本课节剩余 3 次", or "" while the count is not known.
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    Q_PROPERTY(QString mainButtonText READ mainButtonText NOTIFY changed)
    Q_PROPERTY(bool mainEnabled READ mainEnabled NOTIFY changed)
    Q_PROPERTY(bool closeEnabled READ closeEnabled NOTIFY changed)
    // "仅收藏时间点" is offered until the picture is authorised.
    Q_PROPERTY(bool bookmarkShown READ bookmarkShown NOTIFY changed)
public:
    static inline const QString bookmarkResult = QStringLiteral("bookmark");

    struct Dependencies
    {
        BackendClient &backend;
        Clock &clock;
        CapturePlayer &player;
        CapturePictureSaver &saver;
    };

    LocalCaptureDialog(Dependencies dependencies, QString lessonId, qint64 positionMs,
                       std::optional<qint64> remaining, QObject *parent = nullptr);

    // The main button: grab (once), authorise (until authorised), save (until saved).
    QCoro::Task<> capture();

    Q_INVOKABLE void pressMain();
    // "关闭": closes with nothing; ignored while busy.
    Q_INVOKABLE void close();
    // "仅收藏时间点": closes with "bookmark"; ignored while busy or once authorised.
    Q_INVOKABLE void keepBookmark();

    static QString title() { return QStringLiteral("本地课程截图"); }
    bool busy() const { return m_busy; }
    bool authorized() const { return m_authorized; }
    bool saved() const { return m_saved; }
    QString status() const { return m_status; }
    std::optional<qint64> remainingShown() const { return m_remainingShown; }
    QString remainingText() const;
    QString mainButtonText() const;
    bool mainEnabled() const { return !m_busy && !m_saved; }
    bool closeEnabled() const { return !m_busy; }
    bool bookmarkShown() const { return !m_authorized; }
    QString requestId() const { return m_requestId; }
    QString savedPath() const { return m_savedPath; }

signals:
    void changed();
    // The dialog is done: "bookmark" or "" (closed).
    void finished(const QString &result);

private:
    // Reads the quota, grabs the picture when there is none yet and has it authorised; the
    // failure text, or "" once authorised.
    QCoro::Task<QString> authorize();
    void setStatus(const QString &status);
    void setBusy(bool busy);

    Dependencies m_deps;
    const QString m_lessonId;
    const qint64 m_positionMs;
    const QString m_requestId;
    QByteArray m_picture;
    std::optional<qint64> m_remainingShown;
    QString m_status;
    QString m_savedPath;
    bool m_busy = false;
    bool m_authorized = false;
    bool m_saved = false;
    bool m_finished = false;
};
