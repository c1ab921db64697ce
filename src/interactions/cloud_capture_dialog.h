#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>

class BackendClient;
class Clock;
class DeviceChannel;

// The cloud capture dialog: reads the lesson's allowance, has the backend render a
// watermarked picture (one unit, refunded when the job fails), polls the job and opens the
// finished picture in the browser through a freshly signed address. Opened from the
// archive with a running job's id, it polls that job at once. Every wait ends silently once
// the dialog has gone; the backend keeps the job.
class CloudCaptureDialog : public QObject
{
    Q_OBJECT
    // "安全截图", with " · 剩余 2/3 次" once the quota tells.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString jobId READ jobId NOTIFY changed)
    // The picture to preview: the job's address when it is an https address with a host,
    // else empty.
    Q_PROPERTY(QUrl previewUrl READ previewUrl NOTIFY changed)
    // The job has a picture (whether or not it can be previewed).
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY changed)
    Q_PROPERTY(QString mainButtonText READ mainButtonText NOTIFY changed)
    Q_PROPERTY(bool mainEnabled READ mainEnabled NOTIFY changed)
    Q_PROPERTY(bool bookmarkShown READ bookmarkShown NOTIFY changed)
    Q_PROPERTY(bool retryQuotaShown READ retryQuotaShown NOTIFY changed)
    // Bookmark and quota retry are enabled exactly when nothing is loading.
public:
    static inline const QString bookmarkResult = QStringLiteral("bookmark");
    static inline const QString closedResult = QStringLiteral("closed");
    static constexpr int pollRounds = 12;
    static constexpr std::chrono::seconds pollInterval{2};

    struct Dependencies
    {
        BackendClient &backend;
        Clock &clock;
        DeviceChannel &device;
    };

    CloudCaptureDialog(Dependencies dependencies, QString lessonId, qint64 positionMs,
                       QString pendingJobId = {}, QObject *parent = nullptr);

    // At opening and on "重试读取额度": reads the quota, then polls a job that is running.
    QCoro::Task<> readQuota();
    // "生成水印截图（1 次）".
    QCoro::Task<> generate();
    // "刷新结果": polls the job again, up to pollRounds rounds pollInterval apart.
    QCoro::Task<> poll();
    // "重新生成（失败次数已返还）": a new request for a new picture.
    QCoro::Task<> regenerate();
    // "打开图片保存": fetches a fresh address and hands it to the browser.
    QCoro::Task<> openPicture();

    Q_INVOKABLE void open();
    Q_INVOKABLE void pressMain();
    Q_INVOKABLE void retryQuota();
    Q_INVOKABLE void close();
    Q_INVOKABLE void keepBookmark();

    QString title() const;
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    QString status() const { return m_status; }
    QString jobId() const { return m_jobId; }
    QString imageUrl() const { return m_imageUrl; }
    QUrl previewUrl() const;
    bool hasPicture() const { return !m_imageUrl.isEmpty(); }
    const Json &quota() const { return m_quota; }
    QString requestId() const { return m_requestId; }
    QString mainButtonText() const;
    bool mainEnabled() const;
    bool bookmarkShown() const { return m_pendingJobId.isEmpty() && m_jobId.isEmpty(); }
    bool retryQuotaShown() const;

signals:
    void changed();
    // The dialog is done: "bookmark", "closed", or "" when it went away otherwise.
    void finished(const QString &result);

private:
    enum class MainAction { OpenPicture, Regenerate, Refresh, Generate };
    MainAction mainAction() const;
    // Generating is allowed by the quota: enabled, with units left.
    bool mayGenerate() const;
    Json jobRequest() const;
    void finish(const QString &result);
    void setLoading(bool loading, const QString &status);

    Dependencies m_deps;
    const QString m_lessonId;
    const qint64 m_positionMs;
    const QString m_pendingJobId;
    QString m_requestId;
    Json m_quota = Json::object();
    QString m_jobId;
    QString m_imageUrl;
    QString m_status = QStringLiteral("正在读取截图额度…");
    bool m_loading = true;
    bool m_failed = false;
    bool m_finished = false;
};
