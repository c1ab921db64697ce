/*
 * Builds the list of keyboard shortcuts and tracks whether the sheet that shows it is open.
 * ShortcutSheet::open takes the seek step from the policy, has ShortcutList::show rebuild the
 * rows, and then signals the opening. Both sections draw on one table of shared keys and put their
 * own entries around it.
 */
#include "screens/shortcut_sheet.h"

#include "catalogue/policy_holder.h"

namespace {

struct Key
{
    const char *keys;
    const char *action;
};

// The keys both pages share, after the arrow keys.
constexpr Key sharedKeys[] = {
    {"B", "截图标记"},
    {"S", "字幕开 / 关"},
    {"D", "弹幕开 / 关"},
    {"R", "A-B 复读：设起点 → 设终点 → 取消"},
    {"?", "快捷键一览"},
};

} // namespace

ShortcutList::ShortcutList(QObject *parent)
    : RowListModel({"section", "keys", "action"}, parent)
{
}

void ShortcutList::show(int seekStepSeconds)
{
    QList<Row> rows;
    const auto add = [&](const QString &section, const QString &keys, const QString &action) {
        // The section belongs to the row key because the same keys occur in both sections: "学习页/S"
        // and "全屏播放/S" must stay two rows for the matching in replaceRows.
        rows.append({section + QLatin1Char('/') + keys, {section, keys, action}});
    };
    const QString arrows = QStringLiteral("后退 / 前进 %1 秒").arg(seekStepSeconds);
    const QString study = QStringLiteral("学习页");
    add(study, QStringLiteral("空格"), QStringLiteral("播放 / 暂停"));
    add(study, QStringLiteral("← / →"), arrows);
    add(study, QStringLiteral("F"), QStringLiteral("进入全屏"));
    for (const Key &key : sharedKeys)
        add(study, QString::fromUtf8(key.keys), QString::fromUtf8(key.action));
    add(study, QStringLiteral("Esc"), QStringLiteral("离开学习页"));

    const QString fullScreen = QStringLiteral("全屏播放");
    add(fullScreen, QStringLiteral("空格"), QStringLiteral("播放 / 暂停"));
    add(fullScreen, QStringLiteral("← / →"), arrows);
    for (const Key &key : sharedKeys)
        add(fullScreen, QString::fromUtf8(key.keys), QString::fromUtf8(key.action));
    add(fullScreen, QStringLiteral("F / Esc"), QStringLiteral("退出全屏"));
    replaceRows(rows);
}

ShortcutSheet::ShortcutSheet(const PolicyHolder &policy, QObject *parent)
    : QObject(parent), m_policy(policy)
{
}

void ShortcutSheet::open()
{
    // Comes before the open check, so opening an open sheet still refreshes the seek step, and
    // before openChanged, so its receivers find the new rows.
    m_keys.show(m_policy.policy().seekStepSeconds());
    if (m_open)
        return;
    m_open = true;
    emit openChanged();
}

void ShortcutSheet::close()
{
    if (!m_open)
        return;
    m_open = false;
    emit openChanged();
}
