#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class DanmakuVisibility;
class FeedbackFlash;
class LessonInteractions;
class PlayerControls;

// The danmaku of the full-screen page: its own copy of the lesson's comments and of the
// visibility flag, taken when the page opens, and the input bar ("发弹幕") that sends through
// the study page. A text the bar sends is added to this copy even when it is held for
// moderation; a bar that is open keeps the page's controls from hiding.
class FullScreenDanmaku : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a study page")
    Q_PROPERTY(QStringList comments READ comments NOTIFY commentsChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    // "弹幕开" while shown, "弹幕关" while hidden.
    Q_PROPERTY(QString visibilityLabel READ visibilityLabel NOTIFY visibleChanged)
    Q_PROPERTY(bool barOpen READ barOpen NOTIFY barChanged)
    // The control that opens and closes the bar: "发弹幕", or "收起弹幕" while open.
    Q_PROPERTY(QString barLabel READ barLabel NOTIFY barChanged)
    // A send is under way; the bar takes no new text meanwhile.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The most characters the bar's field takes.
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
public:
    static constexpr int maxTextLength = 80;

    struct Dependencies
    {
        LessonInteractions &interactions;
        DanmakuVisibility &studyVisibility; // the study page's flag, saved as the preference
        PlayerControls &controls;           // the full-screen page's control layer
        FeedbackFlash &flash;               // the full-screen page's flash
    };

    explicit FullScreenDanmaku(Dependencies dependencies, QObject *parent = nullptr);

    // The page opens: the copy of the comments and of the flag starts from the study page's.
    void takeCopy();
    // The page closed: replies still under way no longer reach it.
    void release();

    // "弹幕开" / "弹幕关" and the D key: flips the page's flag and the study page's.
    Q_INVOKABLE void toggleVisible();
    // "发弹幕" / "收起弹幕".
    Q_INVOKABLE void toggleBar();
    // "关闭弹幕输入".
    Q_INVOKABLE void closeBar();
    // The bar's send: a trimmed text that is not empty, while no send is under way.
    Q_INVOKABLE void send(const QString &text);

    QStringList comments() const { return m_comments; }
    bool visible() const { return m_visible; }
    QString visibilityLabel() const;
    bool barOpen() const { return m_barOpen; }
    QString barLabel() const;
    bool busy() const { return m_busy; }
    int maxLength() const { return maxTextLength; }

signals:
    void commentsChanged();
    void visibleChanged();
    void barChanged();
    void busyChanged();
    // The bar's field should take the keyboard focus (once the bar is drawn).
    void focusRequested();
    // The bar's field should give the keyboard focus back.
    void focusReleased();
    // The bar's text went out: the field is cleared.
    void sent();

private:
    QCoro::Task<> sendText(QString text);
    void openBar();
    void setBarOpen(bool open);
    void setVisible(bool visible);
    void setBusy(bool busy);
    // The page's controls hide or open their "更多" panel: the bar closes with them.
    void onControlsChanged();

    Dependencies m_deps;
    QStringList m_comments;
    bool m_visible = true;
    bool m_barOpen = false;
    bool m_busy = false;
    bool m_open = false;
    // Counts the page's openings, so that a reply for an earlier page is dropped.
    int m_opening = 0;
    // The lesson changed while the page is open: the copy follows its comments once loaded.
    bool m_followLoad = false;
};
