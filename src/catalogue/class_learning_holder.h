#pragma once

#include "catalogue/class_learning_stats.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>

class BackendClient;

// The signed-in student's class statistics as the screens show them. Replaced at every
// bootstrap and by a deferred load started after it; the own watched time grows with each
// progress report the backend accepts.
class ClassLearningHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ranked READ ranked NOTIFY changed)
    Q_PROPERTY(bool knownClass READ knownClass NOTIFY changed)
    Q_PROPERTY(QString rankText READ rankText NOTIFY changed)
    Q_PROPERTY(QString ownTimeText READ ownTimeText NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
    Q_PROPERTY(QString completedLessonsText READ completedLessonsText NOTIFY changed)
    Q_PROPERTY(QString totalMembersText READ totalMembersText NOTIFY changed)
    // The first three rows: rankText ("#1"), displayName, watchTimeText, isMe.
    Q_PROPERTY(QVariantList topRows READ topRows NOTIFY changed)
public:
    explicit ClassLearningHolder(BackendClient &backend, QObject *parent = nullptr);

    const ClassLearningStats &value() const { return m_value; }
    void publish(ClassLearningStats value);

    // The bootstrap's classLearning member and whether classLearningPending was true: the
    // member replaces the statistics, and a pending answer starts the deferred load.
    void applyBootstrap(const Json &classLearning, bool pending);
    // Fetches the statistics the bootstrap deferred. Applied only while the same session
    // is signed in and no newer bootstrap arrived; failures keep the current value.
    QCoro::Task<> loadDeferredClassLearning();
    // Adds accepted watched time to the own total at once.
    void addOwnWatchTime(qint64 deltaMs);

    bool ranked() const { return m_value.isRanked(); }
    bool knownClass() const { return m_value.isKnownClass(); }
    QString rankText() const { return m_value.rankText(); }
    QString ownTimeText() const { return m_value.ownTimeText(); }
    QString summaryText() const;
    QString badgeText() const;
    QString completedLessonsText() const;
    QString totalMembersText() const;
    QVariantList topRows() const;

    // The ranking card's title: the course's display title, "班级学习榜" when it is empty.
    Q_INVOKABLE QString cardTitle(const QString &courseDisplayTitle) const;

signals:
    void changed();

private:
    BackendClient &m_backend;
    ClassLearningStats m_value;
    quint64 m_bootstrapGeneration = 0;
};
