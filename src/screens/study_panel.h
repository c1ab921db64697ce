#pragma once

#include "catalogue/course_record.h"
#include "screens/lesson_list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class CatalogueStore;
class PlayerEngineController;

// What a study page shows about the course around the video: its heading, where the
// student stands in the current lesson (the summary card), the lesson list, the teacher
// and the interaction chip's text. Selecting a lesson goes to the playback.
class StudyPanel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a StudySession")
    Q_PROPERTY(QString courseTitle READ courseTitle CONSTANT)
    // The course label; "" when the store has none.
    Q_PROPERTY(QString courseLabel READ courseLabel CONSTANT)
    // The current lesson: "已完成 100%" when completed, else its played part as "N%" (0..99).
    Q_PROPERTY(QString percentText READ percentText NOTIFY progressChanged)
    // 1 for a completed lesson, else the played part limited to 0..0.99.
    Q_PROPERTY(double progressValue READ progressValue NOTIFY progressChanged)
    Q_PROPERTY(QString teacherName READ teacherName CONSTANT)
    Q_PROPERTY(LessonListModel *lessons READ lessons CONSTANT)
    // "第 N / M 节" for the current lesson.
    Q_PROPERTY(QString lessonPlaceText READ lessonPlaceText NOTIFY lessonChanged)
    // The nearest lesson before or after the current one that can be played; -1 for none.
    Q_PROPERTY(int previousLesson READ previousLesson NOTIFY lessonChanged)
    Q_PROPERTY(int nextLesson READ nextLesson NOTIFY lessonChanged)
public:
    static inline const QString teacherFallback = QStringLiteral("岚舟教育教研组");

    StudyPanel(const CourseRecord &course, const CatalogueStore *catalogue,
               PlayerEngineController &player, QObject *parent = nullptr);

    QString courseTitle() const { return m_courseTitle; }
    QString courseLabel() const { return m_courseLabel; }
    QString percentText() const;
    double progressValue() const;
    QString teacherName() const { return m_teacherName; }
    LessonListModel *lessons() { return &m_lessons; }
    QString lessonPlaceText() const;
    int previousLesson() const { return playableFrom(-1); }
    int nextLesson() const { return playableFrom(+1); }

    // Plays another lesson of the list; a locked lesson does not react.
    Q_INVOKABLE void selectLesson(int index);

    // The course's teacher, or teacherFallback for none and for the placeholder names.
    static QString teacherNameOf(const QString &teacher);

signals:
    void progressChanged();
    void lessonChanged();

private:
    bool currentCompleted() const;
    // The first unlocked lesson from the current one on in the direction `step`.
    int playableFrom(int step) const;

    PlayerEngineController &m_player;
    LessonListModel m_lessons;
    QString m_courseTitle;
    QString m_courseLabel;
    QString m_teacherName;
};
