/*
 * Links the speed sheets of both control layers to the stored rate of the course. A chosen rate
 * goes through keep(), which raises a flag and hands it to the memory; restore() reads that flag
 * after its lookup, so a choice made during the lookup is not overwritten by the remembered rate.
 */
#include "playback/course_rate.h"

#include "media/video_engine.h"
#include "playback/course_rate_memory.h"
#include "playback/player_controls.h"
#include "playback/player_engine_controller.h"

#include <QPointer>

CourseRate::CourseRate(Dependencies deps, QString courseId, QObject *parent)
    : QObject(parent), m_deps(deps), m_courseId(std::move(courseId))
{
    connect(&m_deps.stage, &PlayerControls::rateChosen, this, &CourseRate::keep);
    connect(&m_deps.fullScreenLayer, &PlayerControls::rateChosen, this, &CourseRate::keep);
}

QCoro::Task<> CourseRate::restore()
{
    QPointer<CourseRate> self(this);
    const std::optional<double> remembered = co_await m_deps.memory.rateFor(m_courseId);
    if (!self)
        co_return;
    if (remembered && !m_chosen) {
        try {
            co_await m_deps.player.setRate(*remembered);
        } catch (const VideoEngineError &) {
            // The source cannot play it: the lesson goes on at its rate.
        }
    }
    // Tested again because setRate() suspends too, and the object may have gone meanwhile.
    if (self)
        emit restored();
}

void CourseRate::keep(double rate)
{
    m_chosen = true;
    m_deps.memory.remember(m_courseId, rate);
}
