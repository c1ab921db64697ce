#pragma once

#include "core/json.h"

namespace server {

class Database;
class LessonCovers;
struct AccountRow;

// What an account may study, in the keys the client reads: the courses it holds a current
// entitlement for (chapters, published lessons with the account's progress, materials,
// service groups) and the live sessions of those courses.
class CourseCatalogue
{
public:
    // Lessons get their cover links from `covers`; without it only covers stored with the
    // lesson are sent.
    CourseCatalogue(Database &database, qint64 nowMs, const LessonCovers *covers = nullptr)
        : m_database(database), m_nowMs(nowMs), m_covers(covers)
    {
    }

    Json coursesFor(const AccountRow &account);
    Json liveSessionsFor(const AccountRow &account);

    // Every course's materials in course order, each material once.
    static Json materialsOf(const Json &courses);
    // Every course's service groups in course order.
    static Json serviceGroupsOf(const Json &courses);

private:
    void addLessons(Json &course, qint64 courseRef, qint64 accountId);
    Json courseMaterials(qint64 courseRef, const QString &courseId);
    Json courseServiceGroups(qint64 courseRef);

    Database &m_database;
    const qint64 m_nowMs;
    const LessonCovers *m_covers;
};

} // namespace server
