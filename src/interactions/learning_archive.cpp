/*
 * Loads, opens and deletes the account's archive items. A load asks the backend for bookmarks and
 * then for cloud captures, and replaces the model only when both answers are in, so the former
 * list stays visible until then. Opening leads to the capture dialog or, through the catalogue, to
 * the study page; deleting asks first and then edits the list locally. Since every backend call or
 * dialog suspends the coroutine, the code checks afterwards that the page still exists, and a load
 * also that no newer one has started.
 */
#include "interactions/learning_archive.h"

#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/transport_failure.h"
#include "catalogue/catalogue_store.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "core/tolerant_readers.h"

#include <QPointer>
#include <algorithm>

namespace {

void appendObjects(QList<ArchiveItem> &items, const Json &list)
{
    // A missing or malformed list adds nothing, which is how a refused captures answer ends up
    // harmless to the bookmarks.
    if (!list.is_array())
        return;
    for (const Json &element : list) {
        if (element.is_object())
            items.append(ArchiveItem::fromJson(element));
    }
}

// The course of the account that holds the item: by course id, else by lesson id.
const CourseRecord *courseOf(const CatalogueStore &catalogue, const ArchiveItem &item)
{
    // The result points at an element of this list, so use it at once and do not store it.
    const QList<CourseRecord> &courses = catalogue.courses();
    // The id is tried over all courses before any lesson is looked at: an item of course B opens B
    // even when course A, listed earlier, holds the same lesson.
    const auto byId = std::find_if(courses.begin(), courses.end(),
                                   [&](const CourseRecord &c) { return c.courseId == item.courseId; });
    if (byId != courses.end())
        return &*byId;
    const auto byLesson = std::find_if(courses.begin(), courses.end(), [&](const CourseRecord &c) {
        return std::any_of(c.lessons.begin(), c.lessons.end(),
                           [&](const LessonRecord &l) { return l.lessonId == item.lessonId; });
    });
    return byLesson != courses.end() ? &*byLesson : nullptr;
}

} // namespace

LearningArchive::LearningArchive(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

void LearningArchive::setState(bool loading, const QString &message)
{
    // Both properties share one signal, so they are set together before it is emitted.
    m_loading = loading;
    m_message = message;
    emit stateChanged();
}

QCoro::Task<> LearningArchive::loadArchive()
{
    const QString phone = m_deps.account.phone();
    if (phone.isEmpty()) {
        setState(false, QStringLiteral("请先登录后查看学习档案"));
        co_return;
    }
    QPointer<LearningArchive> self(this);
    // Marks this load as the newest; an older one still waiting sees a different number and gives
    // up.
    const int generation = ++m_loadGeneration;
    setState(true, {});
    Json data = Json::object();
    data["phone"] = toStdString(phone);
    const BackendResult bookmarks =
        co_await m_deps.backend.call(QString::fromLatin1("listLessonSnapshots"), std::move(data));
    if (!self || generation != m_loadGeneration)
        co_return;
    // Both failure exits leave the listed items alone and only replace the message.
    if (isTransportFailure(bookmarks)) {
        setState(false, QStringLiteral("网络异常，请下拉重试"));
        co_return;
    }
    if (!isTrue(bookmarks, "success")) {
        setState(false, cleanText(fieldOf(bookmarks, "msg"), QStringLiteral("学习档案加载失败")));
        co_return;
    }
    QList<ArchiveItem> items;
    appendObjects(items, fieldOf(bookmarks, "snapshots"));

    // Cloud captures join whatever their answer says; a refusal only leaves them out.
    const BackendResult captures = co_await m_deps.backend.call(QString::fromLatin1("listLessonCaptures"));
    if (!self || generation != m_loadGeneration)
        co_return;
    appendObjects(items, fieldOf(captures, "snapshots"));

    // The only point where a load touches the model; arrangeArchive() gets both kinds together, so
    // they are ordered as one list.
    m_items.reset(arrangeArchive(std::move(items)));
    setState(false, m_items.records().isEmpty() ? emptyText : QString());
}

void LearningArchive::openItem(const ArchiveItem &item)
{
    // Captures need no course lookup, so they open even when the catalogue does not hold their
    // lesson.
    if (item.isCapture()) {
        m_deps.openCapture(item.lessonId, item.positionMs, *item.captureJobId);
        return;
    }
    const CourseRecord *course = courseOf(m_deps.catalogue, item);
    if (!course) {
        m_deps.messages.show(QStringLiteral("该课程不在当前账号权益内，请先同步课程"));
        return;
    }
    m_deps.openStudyPage(course->courseId, item.lessonId, item.positionMs);
}

// Takes the item by value: the model may be reset while the dialog or the backend is awaited, and
// a reference into it would dangle.
QCoro::Task<> LearningArchive::deleteItem(ArchiveItem item)
{
    // Without an id there is nothing to name to the backend, and the removal below would match
    // every other item lacking one.
    if (item.id.isEmpty())
        co_return;
    QPointer<LearningArchive> self(this);
    const QString confirm = QStringLiteral("删除");
    DialogService::Request request;
    request.title = QStringLiteral("删除这条收藏？");
    request.body = QStringLiteral("删除后不可恢复，不影响课程与笔记。");
    request.buttons = {QStringLiteral("取消"), confirm};
    request.primaryButton = confirm;
    const QString choice = co_await m_deps.dialogs.ask(std::move(request));
    if (!self || choice != confirm)
        co_return;

    Json data = Json::object();
    QString action;
    // Captures are deleted by job id alone, bookmarks by phone and snapshot id.
    if (item.isCapture()) {
        action = QStringLiteral("deleteLessonCapture");
        data["jobId"] = toStdString(*item.captureJobId);
    } else {
        action = QStringLiteral("deleteLessonSnapshot");
        data["phone"] = toStdString(m_deps.account.phone());
        data["snapshotId"] = toStdString(item.id);
    }
    const BackendResult answer = co_await m_deps.backend.call(action, std::move(data));
    if (!self)
        co_return;
    if (!isTrue(answer, "success")) {
        m_deps.messages.show(cleanText(fieldOf(answer, "msg"), QStringLiteral("删除失败")));
        co_return;
    }
    // Read after the waits, because a reload may have replaced the list meanwhile.
    QList<ArchiveItem> items = m_items.records();
    items.removeIf([&](const ArchiveItem &kept) { return kept.id == item.id; });
    m_items.reset(std::move(items));
    // Passes the current loading flag on, so that a reload still under way keeps its indicator.
    if (m_items.records().isEmpty())
        setState(m_loading, emptyText);
}

void LearningArchive::reload()
{
    QCoro::connect(loadArchive(), this, [] {});
}

void LearningArchive::openAt(int row)
{
    // A row from the view may be outdated by a reload; one outside the list is ignored.
    if (row >= 0 && row < m_items.records().size())
        openItem(m_items.records().at(row));
}

void LearningArchive::deleteAt(int row)
{
    if (row >= 0 && row < m_items.records().size())
        QCoro::connect(deleteItem(m_items.records().at(row)), this, [] {});
}
