#pragma once

#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "catalogue/course_record.h"
#include "catalogue/policy_holder.h"
#include "core/clock.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "media/mpv_engine_factory.h"
#include "playback/player_engine_controller.h"
#include "playback/subtitle_fetcher.h"
#include "progress/progress_queue.h"
#include "progress/progress_queues.h"
#include "support/fake_clipboard.h"
#include "support/fake_device_host.h"
#include "support/test_pki.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <memory>

// The student 陈思远 (13800000001) of the demo data, signed in to a veltrano-server over
// `transport`, with a study page's playback on the real engine and the progress queues as
// the application wires them (end-to-end tests and the soak).
struct ServerStudent
{
    static inline const QString phone = QStringLiteral("13800000001");
    static inline const QString deviceId = QStringLiteral("DV00C0FFEE00C0FFEE");

    explicit ServerStudent(std::unique_ptr<BackendTransport> transport)
        : backend(std::move(transport))
        , device(&host)
        , queues(backend, device, Clock::system())
    {
        host.answer(QStringLiteral("getApplicationDataPath"), dataDir.path());
    }

    // Signs in with the password, sets the session fields, publishes the account and reads
    // its courses; false when no session came back.
    bool signIn()
    {
        const Json answer = QCoro::waitFor(backend.call(
            QStringLiteral("loginAppAccount"),
            Json{{"phone", toStdString(phone)}, {"password", "study2027"}, {"deviceId", toStdString(deviceId)},
                 {"deviceName", "Veltrano Student App"}, {"platform", "windows"}}));
        const QString token = textOf(answer, "sessionToken");
        if (token.isEmpty())
            return false;
        backend.setSessionToken(token);
        backend.setAccountPhone(phone);
        account.publish({QStringLiteral("陈思远"), phone, QStringLiteral("138****0001"), deviceId});
        courses.clear();
        for (const Json &course : answer.value("courses", Json::array())) {
            if (course.is_object())
                courses.append(CourseRecord::fromJson(course));
        }
        return true;
    }

    // Opens a lesson of a course the sign-in listed in a new controller; progress reports go
    // to the account's queue and into `submitted`.
    PlayerEngineController &open(const QString &courseId, const QString &lessonId)
    {
        const auto course = std::find_if(courses.begin(), courses.end(),
                                         [&](const CourseRecord &c) { return c.courseId == courseId; });
        Q_ASSERT(course != courses.end());
        PlayerEngineController::Dependencies deps{
            Clock::system(), backend, account, device, messages, clipboard, policy,
            mpvEngineFactory(TestPki::caFile()), verifiedSubtitleLoader(TestPki::caFile(), Clock::system()),
            [this](const QString &phone, const Json &record) {
                submitted.append(record);
                return queues.queueFor(phone).submit(record);
            },
            {}};
        controller = std::make_unique<PlayerEngineController>(std::move(deps));
        controller->open(*course, lessonId);
        return *controller;
    }

    QTemporaryDir dataDir;
    BackendClient backend;
    AccountSummary account;
    FakeDeviceHost host;
    DeviceChannel device;
    MessageBar messages;
    FakeClipboard clipboard;
    PolicyHolder policy;
    ProgressQueues queues;
    QList<CourseRecord> courses;
    // Every wire record the page handed to the queue.
    QList<Json> submitted;
    std::unique_ptr<PlayerEngineController> controller;
};
