/*
 * Runs the comment overlay and input bar of the full-screen page on a copy of the lesson's
 * comments. takeCopy() starts a session and release() ends it; between them, lesson and loading
 * signals renew the copy. Sending is a coroutine that may finish after the page has closed or
 * reopened, so it checks the session before touching state. Bar, visibility and busy changes pass
 * through setters that emit only on a real change.
 */
#include "screens/full_screen_danmaku.h"

#include "interactions/danmaku_visibility.h"
#include "interactions/feedback_flash.h"
#include "interactions/lesson_interactions.h"
#include "playback/player_controls.h"

#include <QPointer>

FullScreenDanmaku::FullScreenDanmaku(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(dependencies)
{
    connect(&m_deps.controls, &PlayerControls::visibilityChanged, this, &FullScreenDanmaku::onControlsChanged);
    // A lesson chosen from the page's schedule: its comments replace the copy once loaded.
    connect(&m_deps.interactions, &LessonInteractions::lessonChanged, this, [this] {
        if (!m_open)
            return;
        // Takes what the band has now and marks the copy to be taken again when loading ends.
        m_followLoad = true;
        m_comments = m_deps.interactions.bandComments();
        emit commentsChanged();
    });
    connect(&m_deps.interactions, &LessonInteractions::loadingChanged, this, [this] {
        // Acts once, at the end of a load being followed; clearing the flag keeps later reloads
        // from overwriting texts added here by a send.
        if (!m_open || !m_followLoad || m_deps.interactions.loading())
            return;
        m_followLoad = false;
        m_comments = m_deps.interactions.bandComments();
        emit commentsChanged();
    });
}

QString FullScreenDanmaku::visibilityLabel() const
{
    return m_visible ? QStringLiteral("弹幕开") : QStringLiteral("弹幕关");
}

QString FullScreenDanmaku::barLabel() const
{
    return m_barOpen ? QStringLiteral("收起弹幕") : QStringLiteral("发弹幕");
}

void FullScreenDanmaku::takeCopy()
{
    ++m_opening;
    m_open = true;
    // A page opened in the middle of a load gets its comments when that load ends.
    m_followLoad = m_deps.interactions.loading();
    m_comments = m_deps.interactions.bandComments();
    emit commentsChanged();
    setVisible(m_deps.studyVisibility.visible());
    setBarOpen(false);
    setBusy(false);
}

void FullScreenDanmaku::release()
{
    m_open = false;
    setBarOpen(false);
    setBusy(false);
}

void FullScreenDanmaku::toggleVisible()
{
    setVisible(!m_visible);
    // Each flag is flipped on its own, so the two stay in step only because takeCopy() made them
    // equal.
    m_deps.studyVisibility.toggle();
    if (!m_visible && m_barOpen) {
        setBarOpen(false);
        emit focusReleased();
    }
    m_deps.controls.restartAutoHide();
}

void FullScreenDanmaku::toggleBar()
{
    if (m_barOpen)
        closeBar();
    else
        openBar();
}

void FullScreenDanmaku::openBar()
{
    // Comes before the bar opens, because onControlsChanged() closes an open bar when the controls
    // are hidden or pinned.
    m_deps.controls.showWithoutPanel();
    // The bar is still closed here, so toggleVisible() only shows the comments, on the study page
    // too.
    if (!m_visible)
        toggleVisible();
    setBarOpen(true);
    emit focusRequested();
}

void FullScreenDanmaku::closeBar()
{
    setBarOpen(false);
    emit focusReleased();
    m_deps.controls.restartAutoHide();
}

void FullScreenDanmaku::send(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || m_busy)
        return;
    QCoro::connect(sendText(trimmed), this, [] {});
}

// The text is taken by value so that it lives in the coroutine across the wait; a reference could
// outlive the caller's string.
QCoro::Task<> FullScreenDanmaku::sendText(QString text)
{
    QPointer<FullScreenDanmaku> self(this);
    const int opening = m_opening;
    setBusy(true);
    const ActionFeedback feedback = co_await m_deps.interactions.postDanmaku(text);
    // The pointer is tested first, since the object may be gone. If opening 1 was released and the
    // page reopened as 2, m_open is true again but 1 differs from 2, so the late reply leaves the
    // new page's busy state alone.
    if (!self || !m_open || opening != m_opening)
        co_return;
    setBusy(false);
    // A failed send skips all this: the bar stays open, sent() is not emitted, and only the flash
    // reports it.
    if (feedback.ok) {
        emit focusReleased();
        emit sent();
        m_comments.prepend(text);
        emit commentsChanged();
        setBarOpen(false);
        m_deps.controls.restartAutoHide();
    }
    m_deps.flash.show(feedback);
}

void FullScreenDanmaku::onControlsChanged()
{
    if (m_barOpen && (!m_deps.controls.isVisible() || m_deps.controls.isPinned())) {
        setBarOpen(false);
        emit focusReleased();
    }
}

void FullScreenDanmaku::setBarOpen(bool open)
{
    if (open == m_barOpen)
        return;
    m_barOpen = open;
    // Bar changes all pass through here, which keeps the hold on the controls matched to the bar.
    m_deps.controls.setHeldOpen(open);
    emit barChanged();
}

void FullScreenDanmaku::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}

void FullScreenDanmaku::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}
