/*
 * Keeps the class learning statistics and turns them into the texts and rows to display.
 * Bootstrap, deferred load and local watch time all change the value through publish, so a signal
 * goes out only when it really differs. A bootstrap marked pending starts a second request, whose
 * answer is dropped if another bootstrap or a session change came in between.
 */
#include "catalogue/class_learning_holder.h"

#include "backend/backend_client.h"

#include <QPointer>
#include <QVariantMap>
#include <algorithm>

ClassLearningHolder::ClassLearningHolder(BackendClient &backend, QObject *parent)
    : QObject(parent), m_backend(backend)
{
}

void ClassLearningHolder::publish(ClassLearningStats value)
{
    if (value == m_value)
        return;
    m_value = std::move(value);
    emit changed();
}

void ClassLearningHolder::applyBootstrap(const Json &classLearning, bool pending)
{
    // Raised before the deferred load starts, because the load remembers this number to notice a
    // later bootstrap.
    ++m_bootstrapGeneration;
    publish(parseClassLearning(classLearning));
    if (pending)
        QCoro::connect(loadDeferredClassLearning(), this, [] {});
}

QCoro::Task<> ClassLearningHolder::loadDeferredClassLearning()
{
    QPointer<ClassLearningHolder> self(this);
    const BackendClient::Session session = m_backend.session();
    if (!session.isSignedIn())
        co_return;
    const quint64 generation = m_bootstrapGeneration;

    Json data = Json::object();
    data["phone"] = toStdString(session.phone);
    const BackendResult answer =
        co_await m_backend.call(QStringLiteral("listClassLearningStats"), std::move(data));
    // self has to be tested first, since the generation is a member of the holder.
    if (!self || generation != m_bootstrapGeneration)
        co_return;
    if (m_backend.session() != session)
        co_return;
    // Anything but a success with an object leaves the bootstrap's value in place, without a
    // message.
    const auto stats = answer.find("classLearning");
    if (!isTrue(answer, "success") || stats == answer.end() || !stats->is_object())
        co_return;

    // If the answer gives 50000 ms of own time and the holder already has 62000 ms, 62000 stays
    // while the other figures come from the answer.
    const ClassLearningStats loaded = parseClassLearning(*stats);
    // Time added locally since the bootstrap must not be lost to an older server total.
    publish(loaded.withMyWatchMs(std::max(loaded.myWatchMs(), m_value.myWatchMs())));
}

void ClassLearningHolder::addOwnWatchTime(qint64 deltaMs)
{
    // Zero and negative amounts are ignored, so the own total cannot shrink here.
    if (deltaMs <= 0)
        return;
    publish(m_value.withMyWatchMs(m_value.myWatchMs() + deltaMs));
}

QString ClassLearningHolder::summaryText() const
{
    if (!m_value.isRanked())
        return QStringLiteral("开始学习后自动生成班级时长排名");
    return QStringLiteral("同班 %1 人 · 我的排名 %2").arg(m_value.totalMembers()).arg(m_value.rankText());
}

QString ClassLearningHolder::badgeText() const
{
    return m_value.isRanked() ? m_value.rankText() : QStringLiteral("待同步");
}

QString ClassLearningHolder::completedLessonsText() const
{
    // The dash keeps an unknown class apart from a known one with a count of 0.
    return m_value.isKnownClass() ? QString::number(m_value.completedLessons()) : QStringLiteral("—");
}

QString ClassLearningHolder::totalMembersText() const
{
    return m_value.isKnownClass() ? QString::number(m_value.totalMembers()) : QStringLiteral("—");
}

QVariantList ClassLearningHolder::topRows() const
{
    QVariantList rows;
    const auto &all = m_value.rows();
    // Takes at most the first three rows in their given order, and none from an empty list. The
    // number shown is the row's own rank, not its position here.
    for (qsizetype i = 0; i < std::min<qsizetype>(all.size(), 3); ++i) {
        const ClassRankRow &row = all[i];
        QVariantMap entry;
        entry.insert(QStringLiteral("rankText"), QStringLiteral("#%1").arg(row.rank));
        entry.insert(QStringLiteral("displayName"), row.displayName);
        entry.insert(QStringLiteral("watchTimeText"), formatWatchTime(row.totalWatchMs));
        entry.insert(QStringLiteral("isMe"), row.isMe);
        rows.append(entry);
    }
    return rows;
}

QString ClassLearningHolder::cardTitle(const QString &courseDisplayTitle) const
{
    const QString title = courseDisplayTitle.trimmed();
    // A title of blanks only counts as empty and gets the general heading.
    return title.isEmpty() ? QStringLiteral("班级学习榜") : title;
}
