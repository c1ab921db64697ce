/*
 * Finds a material in the catalogue by id, asks the backend to authorise it for the account's
 * phone number, then copies the returned link and shows it in a dialog. The public entry open
 * starts the coroutine openMaterial and returns without waiting for the answer. Failures end in a
 * text on the message bar, and a refused answer also starts a refresh of the material list.
 */
#include "catalogue/material_access.h"

#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "catalogue/catalogue_store.h"
#include "core/tolerant_readers.h"
#include "core/clipboard.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"

#include <QPointer>

MaterialAccess::MaterialAccess(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(dependencies)
{
}

void MaterialAccess::open(const QString &materialId)
{
    for (const MaterialRecord &material : m_deps.catalogue.materials()) {
        if (material.materialId == materialId) {
            QCoro::connect(openMaterial(material), this, [] {});
            return;
        }
    }
}

// The record comes by value, so the coroutine keeps its own copy while it waits, whatever happens
// to the catalogue's list meanwhile.
QCoro::Task<> MaterialAccess::openMaterial(MaterialRecord material)
{
    if (m_deps.account.phone().isEmpty()) {
        m_deps.messages.show(QStringLiteral("请先登录后查看资料"));
        co_return;
    }
    m_deps.messages.show(QStringLiteral("正在校验 ") + material.title);

    // Taken before the co_await, because the screen may delete this object while the call is under
    // way; m_deps may be read again only after the check below.
    QPointer<MaterialAccess> self(this);
    Json data = Json::object();
    data["phone"] = toStdString(m_deps.account.phone());
    data["materialId"] = toStdString(material.materialId);
    // The lesson and course ids are sent only when known, so the backend gets no empty members.
    if (!material.lessonId.isEmpty())
        data["lessonId"] = toStdString(material.lessonId);
    if (!material.courseId.isEmpty())
        data["courseId"] = toStdString(material.courseId);
    const BackendResult answer =
        co_await m_deps.backend.call(QString::fromLatin1("authMaterial"), std::move(data));
    if (!self)
        co_return;

    if (!isTrue(answer, "success")) {
        m_deps.catalogue.startMaterialRefresh();
        m_deps.messages.show(cleanText(fieldOf(answer, "msg"), QStringLiteral("资料鉴权失败")));
        co_return;
    }
    const QString link = cleanText(fieldOf(objectOf(answer, "source"), "fileUrl"));
    if (link.isEmpty()) {
        m_deps.messages.show(QStringLiteral("资料链接尚未配置"));
        co_return;
    }

    try {
        // Copying comes before the dialog, whose text says that the link has already been copied.
        m_deps.clipboard.setText(link);
    } catch (const std::exception &) { // the host's clipboard failed: no link to point to
        m_deps.messages.show(QStringLiteral("资料服务暂时不可用"));
        co_return;
    }
    DialogService::Request request;
    request.title = material.title;
    request.body = QStringLiteral("资料安全链接已复制。链接有效期较短，请在当前设备打开。");
    request.detail = link;
    request.buttons = {QStringLiteral("知道了")};
    request.primaryButton = QStringLiteral("知道了");
    // The dialog closes itself; nothing waits for the student's answer.
    QCoro::connect(m_deps.dialogs.ask(std::move(request)), &m_deps.dialogs, [](const QString &) {});
}
