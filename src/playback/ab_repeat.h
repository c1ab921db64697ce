#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class PlayerEngineController;
class VideoEngine;

// A–B repeat of a study page: the student marks a start (A) and an end (B) in the lesson,
// and each time the playing lesson reaches B it goes back to A through the page's seek loop,
// until the student clears it. A seek to a point outside A..B clears it, and so does another
// lesson. Only the jumps are ours: the time between them is ordinary playing, which the
// progress recorder counts as it counts any.
class AbRepeat : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Stage stage READ stage NOTIFY changed)
    // The "更多" chip: "A-B 复读", "设 B 点" once A is marked, "复读 00:12-00:40" while looping.
    Q_PROPERTY(QString chipText READ chipText NOTIFY changed)
    // What the chip does next, for screen readers: "设置复读起点", "设置复读终点", "取消复读".
    Q_PROPERTY(QString chipName READ chipName NOTIFY changed)
public:
    enum class Stage { Off, Marked, Looping };
    Q_ENUM(Stage)

    // B must lie at least this far after A.
    static constexpr std::chrono::milliseconds shortestRange{1000};
    // B is kept this far before the end, so that the lesson turns back before it stops.
    static constexpr std::chrono::milliseconds endMargin{500};

    static inline const QString clearedText = QStringLiteral("已取消复读");
    static inline const QString tooShortText = QStringLiteral("复读终点需在起点 1 秒之后");

    explicit AbRepeat(PlayerEngineController &player, QObject *parent = nullptr);

    Stage stage() const { return m_stage; }
    QString chipText() const;
    QString chipName() const;
    std::optional<std::chrono::milliseconds> start() const { return m_start; }
    std::optional<std::chrono::milliseconds> end() const { return m_end; }

    // The chip and the R key: marks A at the position, then B, then clears. Nothing while
    // the lesson is not ready.
    Q_INVOKABLE void step();
    void clear();

signals:
    void changed();
    // A short text for the hint over the video: what was marked or why it ended.
    void notice(const QString &text);

private:
    void markStart(std::chrono::milliseconds position);
    void markEnd(std::chrono::milliseconds position);
    void setStage(Stage stage);
    void followEngine();
    void onEngineReport();
    void onSeekRequested(std::chrono::milliseconds target);
    QString rangeText() const;

    PlayerEngineController &m_player;
    Stage m_stage = Stage::Off;
    std::optional<std::chrono::milliseconds> m_start;
    std::optional<std::chrono::milliseconds> m_end;
    QMetaObject::Connection m_engineConnection;
};
