/*
 * Runs one viewer's stay in a live session as a chain of coroutines. start() launches run(), which
 * waits for the authorisation and then for play() to open the player; play() hands the engine to
 * the room only once it plays. Code that touches the room after a wait first checks that it still
 * exists and was not closed. The classroom gestures change local state alone, and the view learns
 * of changes through the one changed() signal.
 */
#include "screens/live_room.h"

#include "catalogue/course_labels.h"
#include "catalogue/live_access.h"
#include "core/clock.h"
#include "core/time_limit.h"

#include <QUrl>
#include <memory>

namespace {

// Lets a unique_ptr dispose the engine on every way out of play(), be it an early return or an
// exception.
struct EngineDisposal
{
    void operator()(VideoEngine *engine) const { disposeAndDelete(engine); }
};
using OwnedEngine = std::unique_ptr<VideoEngine, EngineDisposal>;

} // namespace

LiveRoom::LiveRoom(Dependencies dependencies, LiveSessionRecord session, QString courseLabel,
                   QObject *parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_session(std::move(session))
    , m_courseLabel(std::move(courseLabel))
{
}

LiveRoom::~LiveRoom()
{
    // Runs before QObject's destructor would delete the engine as a child without disposing it.
    disposeAndDelete(m_engine);
}

void LiveRoom::start()
{
    QCoro::connect(run(), this, [] {});
}

QCoro::Task<> LiveRoom::run()
{
    // Lives in the coroutine frame, so it can still be tested when `this` is gone.
    QPointer<LiveRoom> self(this);
    const LiveAccess access({m_deps.backend, m_deps.account, m_deps.device});
    const LiveAccess::Outcome outcome = co_await access.authorize(m_session);
    if (!isOpen(self))
        co_return;
    // An empty address means no stream to play; the outcome's text tells the viewer why.
    if (outcome.streamUrl.isEmpty()) {
        setStatus(outcome.statusText);
        co_return;
    }
    try {
        co_await play(outcome.streamUrl);
    } catch (const std::exception &) { // the player failed to open or ran out of time
        if (isOpen(self))
            setStatus(QStringLiteral("直播服务暂时不可用"));
    }
}

// Takes the address by value, because a reference could dangle once the coroutine suspends.
QCoro::Task<> LiveRoom::play(QString url)
{
    QPointer<LiveRoom> self(this);
    // Owned here until it plays, so that leaving the room meanwhile still frees it.
    OwnedEngine engine(m_deps.createEngine(QUrl(url)).release());
    if (!engine)
        throw VideoEngineError("no engine");
    co_await withTimeLimit(engine->initialize(), m_deps.clock, initializeLimit,
                           QStringLiteral("live initialize"));
    if (!isOpen(self))
        co_return;
    engine->setLooping(false); // a live stream has no end to start over from
    engine->play();

    // No wait lies between the parenting and the release, so the room cannot vanish halfway
    // through the handover. changed() follows only when engine, address and status agree.
    engine->setParent(this);
    m_engine = engine.release();
    m_liveUrl = url;
    m_statusText = QStringLiteral("直播中");
    emit changed();
}

void LiveRoom::close()
{
    // Set first and never reset: a run() still waiting then drops its result, and a closed room
    // stays closed.
    m_closed = true;
    // Clears the member before disposal, so engine() is already null while the player is taken
    // down.
    disposeAndDelete(std::exchange(m_engine, nullptr));
    m_inputText.clear();
    emit changed();
}

QString LiveRoom::title() const
{
    return classLabel(m_session.className, {m_session.schoolName});
}

QString LiveRoom::subtitle() const
{
    QStringList parts;
    // Empty parts are skipped, so a session with only a teacher shows no stray separator.
    for (const QString &part : {m_courseLabel, m_session.teacher}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(" · "));
}

QString LiveRoom::streamChip() const
{
    return m_session.streamName.isEmpty() ? QStringLiteral("流名待配置") : m_session.streamName;
}

QString LiveRoom::recordChip() const
{
    return m_session.recordEnabled ? QStringLiteral("云录制") : QStringLiteral("仅直播");
}

QString LiveRoom::linkChip() const
{
    return m_liveUrl.isEmpty() ? QStringLiteral("域名待配置") : QStringLiteral("短链播放");
}

QString LiveRoom::onlineText() const
{
    return QString::number(m_session.online) + QStringLiteral(" 在线");
}

QString LiveRoom::replayFigure() const
{
    return m_session.recordEnabled ? QStringLiteral("自动") : QStringLiteral("关闭");
}

QString LiveRoom::attendanceLabel() const
{
    return m_attendanceSigned ? QStringLiteral("已签到") : QStringLiteral("签到");
}

QString LiveRoom::handLabel() const
{
    return m_handRaised ? QStringLiteral("等待连麦") : QStringLiteral("举手");
}

QString LiveRoom::handoutsLabel() const
{
    return m_handoutsOpen ? QStringLiteral("讲义已开") : QStringLiteral("讲义");
}

void LiveRoom::setInputText(const QString &text)
{
    // An unchanged text emits nothing, which keeps a two-way binding from echoing.
    if (text == m_inputText)
        return;
    m_inputText = text;
    emit changed();
}

void LiveRoom::signAttendance()
{
    m_attendanceSigned = true;
    const QString signedText = QStringLiteral("已完成课堂签到");
    // Compares whole entries, so the initial "已签到" does not count and a second signing adds no
    // second line.
    if (!m_messages.contains(signedText))
        m_messages.prepend(signedText);
    emit changed();
}

void LiveRoom::toggleHand()
{
    m_handRaised = !m_handRaised;
    putOnTop(m_handRaised ? QStringLiteral("已举手，等待老师连麦") : QStringLiteral("已取消举手"));
}

void LiveRoom::openHandouts()
{
    m_handoutsOpen = true;
    emit changed();
}

void LiveRoom::ask()
{
    const QString question = m_inputText.trimmed();
    m_inputText.clear();
    // The signal sent here also announces the input cleared above.
    putOnTop(question.isEmpty() ? QStringLiteral("已进入提问队列") : question);
}

void LiveRoom::send()
{
    const QString message = m_inputText.trimmed();
    if (message.isEmpty())
        return;
    m_inputText.clear();
    putOnTop(message);
}

void LiveRoom::setStatus(const QString &text)
{
    m_statusText = text;
    emit changed();
}

void LiveRoom::putOnTop(const QString &message)
{
    m_messages.prepend(message);
    emit changed();
}
