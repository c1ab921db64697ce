#pragma once

#include "core/clock_timer.h"
#include "playback/gesture_hint.h"
#include "playback/position_bar_model.h"
#include "playback/swipe_speed.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>

class AbRepeat;
class Clock;
class FullScreenSession;
class PictureSettings;
class PlayerEngineController;
class SpeedBoost;

// One control layer over the video: the inline stage of the study page or the full-screen
// page. It shows and hides itself (hiding 4 s after the last interaction while the lesson
// plays and the "更多" panel is closed; every command, key and gesture is an interaction,
// and the controls stay while a press on the video or a drag of the position bar lasts),
// turns gestures and keys into commands of the page's playback, shows the gesture hint and
// holds the speed sheet's state. Both layers share the page's playback, picture settings
// and speed boost.
class PlayerControls : public QObject, private PositionBarModel::Track
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibilityChanged)
    // The "更多" panel is open; the controls do not hide by themselves meanwhile.
    Q_PROPERTY(bool pinned READ isPinned NOTIFY visibilityChanged)
    // The "更多" button: "更多", and on the full-screen page "收起" while its panel is open.
    Q_PROPERTY(QString moreLabel READ moreLabel NOTIFY visibilityChanged)
    Q_PROPERTY(bool speedSheetOpen READ speedSheetOpen NOTIFY speedSheetChanged)
    Q_PROPERTY(GestureHint *hint READ hint CONSTANT)
    Q_PROPERTY(PositionBarModel *positionBar READ positionBar CONSTANT)
public:
    enum class Layer { Inline, FullScreen };

    static constexpr std::chrono::milliseconds autoHideDelay{4000};
    // Pixels per unit of volume or brightness for a vertical drag, and the most one update
    // may change.
    static constexpr double dragPixelsPerUnit = 260;
    static constexpr double dragStepLimit = 0.08;
    // A long press slid this far to the right keeps the boosted rate.
    static constexpr double boostLockDistance = 52;

    static inline const QString rateRefusedText = QStringLiteral("当前视频暂不支持该倍速");

    struct Dependencies
    {
        Clock &clock;
        PlayerEngineController &player;
        PictureSettings &picture;
        SpeedBoost &boost;
        FullScreenSession &fullScreen;
        AbRepeat &repeat;
    };

    PlayerControls(Layer layer, Dependencies dependencies, QObject *parent = nullptr);

    bool isVisible() const { return m_visible; }
    bool isPinned() const { return m_pinned; }
    QString moreLabel() const;
    bool speedSheetOpen() const { return m_speedSheetOpen; }
    GestureHint *hint() { return &m_hint; }
    PositionBarModel *positionBar() { return &m_positionBar; }
    // A horizontal fling at least this fast, in pixels per second, skips one step.
    double flingSpeed() const { return m_layer == Layer::Inline ? 280 : 320; }

    // A tap on the video: shows the controls (hiding again later), or hides them and
    // closes the "更多" panel.
    Q_INVOKABLE void toggleControls();
    // The "更多" button: shows the controls and opens or closes the panel.
    Q_INVOKABLE void toggleMorePanel();
    // Shows the controls with the "更多" panel closed, hiding again later.
    Q_INVOKABLE void showWithoutPanel();
    // While held (an input of the page is open) the controls do not hide by themselves.
    void setHeldOpen(bool held);
    // A press on the video begins (true) or ends (false): the controls stay while it lasts,
    // and hide 4 s after its end.
    Q_INVOKABLE void setPressHeld(bool held);
    // A control of the page that is not a command of this layer was used: the controls hide
    // 4 s from now.
    Q_INVOKABLE void noteInteraction();
    // Starts this layer from another one's state (the full-screen page from the inline one).
    void takeOver(const PlayerControls &other);
    // The layer's page closed or is covered: its hint, its timers, its drag and its sheet go.
    void dismiss();
    // Hides the controls 4 s from now when the lesson plays, the panel is closed and
    // nothing holds them.
    void restartAutoHide();

    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void stepBackward();
    Q_INVOKABLE void stepForward();
    // One update of a vertical drag over the video at x of its width, dy pixels downwards:
    // brightness on the left half, volume on the right; steps under a pixel are ignored.
    Q_INVOKABLE void verticalDrag(double x, double width, double dy);
    // A press on the video at x, the moves of a horizontal drag and its release: the drag
    // flings at the speed it had when released.
    Q_INVOKABLE void startSwipe(double x);
    Q_INVOKABLE void moveSwipe(double x);
    Q_INVOKABLE void endSwipe(double x);
    // A horizontal drag ended at this speed (pixels per second, rightwards positive).
    Q_INVOKABLE void fling(double velocity);
    Q_INVOKABLE void adjustVolume(double delta);
    Q_INVOKABLE void adjustBrightness(double delta);

    // A long press began; sliding it by dx pixels to the right locks the boosted rate; its
    // release ends an unlocked boost.
    Q_INVOKABLE void pressBoost();
    Q_INVOKABLE void slideBoost(double dx);
    Q_INVOKABLE void releaseBoost();

    // The speed chip and the rate button: ends a locked boost, does nothing while a press
    // boosts, and otherwise opens the sheet of rates.
    Q_INVOKABLE void openSpeedMenu();
    Q_INVOKABLE void closeSpeedMenu();
    // A rate of the sheet: closes it and applies the rate; a rate the source refuses keeps
    // the old one and says so in the hint.
    Q_INVOKABLE void chooseRate(double rate);

    Q_INVOKABLE void cycleQuality();
    Q_INVOKABLE void toggleSubtitles();
    // Inline: opens the full-screen page. Full screen: leaves it.
    Q_INVOKABLE void toggleFullScreen();
    // "截图标记" and the B key: the page's capture runs it.
    Q_INVOKABLE void markSnapshot();
    // The "A-B 复读" chip and the R key: marks A, then B, then clears.
    Q_INVOKABLE void stepRepeat();

    // A key press on the page; true when the key has a meaning here.
    Q_INVOKABLE bool handleKey(int key);

signals:
    void visibilityChanged();
    void speedSheetChanged();
    // The page's capture should run ("截图标记" or B).
    void snapshotRequested();
    // The D key: the page shows or hides its danmaku.
    void danmakuToggleRequested();
    // The ? key: the page shows the sheet of its keys.
    void shortcutsRequested();
    // The student chose this rate from the speed sheet and the lesson plays at it.
    void rateChosen(double rate);

private:
    // PositionBarModel::Track
    double playedPart() const override;
    qint64 durationMs() const override;
    void beginDrag() override;
    void updateDrag(double fraction) override;
    void endDrag(double fraction) override;

    QCoro::Task<> applyChosenRate(double rate);
    void setVisibility(bool visible, bool pinned);
    void onAutoHide();
    void onPlayStateChanged();
    // An open input, a held press or a drag of the position bar keeps the controls.
    bool held() const;
    // Keys and flings restart the controls' time; on the full-screen page they also show them.
    void showAfterInput();

    const Layer m_layer;
    Dependencies m_deps;
    GestureHint m_hint;
    PositionBarModel m_positionBar;
    ClockTimer m_autoHide;
    SwipeSpeed m_swipe;
    bool m_visible = false;
    bool m_pinned = false;
    bool m_speedSheetOpen = false;
    bool m_heldOpen = false;
    bool m_pressHeld = false;
    bool m_wasPlaying = false;
};
