#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class CourseRateMemory;
class PlayerControls;
class PlayerEngineController;

// The rate of one open course: the page starts at the rate the student last chose on this
// course on this device, and every rate chosen from the speed sheet of either control layer
// is kept for the next time. A long-press boost is no choice and is never kept.
class CourseRate : public QObject
{
    Q_OBJECT
public:
    struct Dependencies
    {
        PlayerEngineController &player;
        CourseRateMemory &memory; // process-wide
        PlayerControls &stage;
        PlayerControls &fullScreenLayer;
    };

    CourseRate(Dependencies dependencies, QString courseId, QObject *parent = nullptr);

    // Gives the page the remembered rate, unless the student chose one meanwhile.
    QCoro::Task<> restore();

signals:
    // restore() has finished.
    void restored();

private:
    void keep(double rate);

    Dependencies m_deps;
    QString m_courseId;
    bool m_chosen = false;
};
