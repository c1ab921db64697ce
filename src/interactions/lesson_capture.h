#pragma once

#include "interactions/action_feedback.h"
#include "interactions/cloud_capture_dialog.h"
#include "interactions/local_capture_dialog.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>

class AccountSummary;
class BackendClient;
class CapturePictureSaver;
class CapturePlayer;
class Clock;
class DeviceChannel;
class LessonInteractions;
class MessageBar;

// The capture action of one study page ("截图标记", key B) and of its full-screen page: reads
// how the lesson makes pictures, opens the local or the cloud capture dialog, and keeps a
// time-point bookmark when the student chooses one instead. Each page runs at most one
// capture at a time; the open dialog is published for the view to draw.
class LessonCapture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool fullScreenBusy READ fullScreenBusy NOTIFY busyChanged)
    // The open dialog of either kind; null while none is open.
    Q_PROPERTY(LocalCaptureDialog *localDialog READ localDialog NOTIFY dialogChanged)
    Q_PROPERTY(CloudCaptureDialog *cloudDialog READ cloudDialog NOTIFY dialogChanged)
public:
    struct Dependencies
    {
        BackendClient &backend;
        const AccountSummary &account;
        Clock &clock;
        DeviceChannel &device;
        MessageBar &messages;
        CapturePlayer &player;
        LessonInteractions &interactions; // the lesson shown, and its timeline
        CapturePictureSaver &saver;
    };

    explicit LessonCapture(Dependencies dependencies, QObject *parent = nullptr);
    ~LessonCapture() override;

    // The study page's action; every step is flashed through `flashed`.
    QCoro::Task<ActionFeedback> captureAction();
    // The full-screen page's action, flashed through `fullScreenFlashed`; it runs the study
    // page's action under its own busy flag.
    QCoro::Task<ActionFeedback> fullScreenCaptureAction();

    Q_INVOKABLE void capture();
    Q_INVOKABLE void captureFromFullScreen();

    bool busy() const { return m_busy; }
    bool fullScreenBusy() const { return m_fullScreenBusy; }
    LocalCaptureDialog *localDialog() const { return m_localDialog; }
    CloudCaptureDialog *cloudDialog() const { return m_cloudDialog; }

signals:
    void busyChanged();
    void dialogChanged();
    void flashed(const ActionFeedback &feedback);
    void fullScreenFlashed(const ActionFeedback &feedback);

private:
    // From the quota to the dialog's outcome, and the bookmark when the student keeps one.
    QCoro::Task<ActionFeedback> runFlow(QString lessonId, std::chrono::milliseconds position);
    // Waits until the dialog finishes; "" when it went away.
    template<typename Dialog>
    QCoro::Task<QString> outcomeOf(Dialog *dialog, QPointer<Dialog> &published);
    QCoro::Task<ActionFeedback> keepBookmark(QString lessonId, std::chrono::milliseconds position);
    void flash(const ActionFeedback &feedback);
    void setBusy(bool &flag, bool value);

    Dependencies m_deps;
    bool m_busy = false;
    bool m_fullScreenBusy = false;
    QPointer<LocalCaptureDialog> m_localDialog;
    QPointer<CloudCaptureDialog> m_cloudDialog;
};
