#pragma once

#include "interactions/archive_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>

class AccountSummary;
class BackendClient;
class CatalogueStore;
class DialogService;
class MessageBar;

// The learning archive page: every bookmark and cloud capture of the account, newest first
// and grouped by lesson; an item reopens its lesson at its position (a cloud capture its
// capture dialog) and can be deleted. Lives as long as the page; answers that arrive after
// it has gone are dropped.
class LearningArchive : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // Shown when there is nothing to list: why, or how to fill the archive.
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(QAbstractItemModel *items READ items CONSTANT)
public:
    static inline const QString emptyText = QStringLiteral("还没有收藏过画面。播放页点「截图」即可收进档案。");

    // Opens the study page of a course at a lesson and position.
    using OpenStudyPage = std::function<void(const QString &courseId, const QString &lessonId, qint64 positionMs)>;
    // Opens the cloud capture dialog of a lesson at a position for a pending job.
    using OpenCapture = std::function<void(const QString &lessonId, qint64 positionMs, const QString &jobId)>;

    struct Dependencies
    {
        BackendClient &backend;
        const AccountSummary &account;
        const CatalogueStore &catalogue;
        MessageBar &messages;
        DialogService &dialogs;
        OpenStudyPage openStudyPage;
        OpenCapture openCapture;
    };

    explicit LearningArchive(Dependencies dependencies, QObject *parent = nullptr);

    QCoro::Task<> loadArchive();
    void openItem(const ArchiveItem &item);
    QCoro::Task<> deleteItem(ArchiveItem item);

    Q_INVOKABLE void reload();
    Q_INVOKABLE void openAt(int row);
    Q_INVOKABLE void deleteAt(int row);

    bool loading() const { return m_loading; }
    QString message() const { return m_message; }
    ArchiveModel *items() { return &m_items; }
    const QList<ArchiveItem> &itemList() const { return m_items.records(); }

signals:
    void stateChanged();

private:
    void setState(bool loading, const QString &message);

    Dependencies m_deps;
    ArchiveModel m_items;
    bool m_loading = false;
    QString m_message;
    int m_loadGeneration = 0;
};
