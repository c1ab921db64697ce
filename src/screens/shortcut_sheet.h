#pragma once

#include "screens/row_list_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class PolicyHolder;

// The keys of the study page and its full-screen page as the "?" sheet lists them. Roles:
// section ("学习页", "全屏播放"), keys ("← / →"), action ("后退 / 前进 15 秒").
class ShortcutList : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a ShortcutSheet")
public:
    explicit ShortcutList(QObject *parent = nullptr);

    // The rows with the seek step that the arrow keys take now.
    void show(int seekStepSeconds);
};

// The "?" sheet of a study page: open while the student reads it; its rows are made each
// time it opens, so that they name the current policy's seek step.
class ShortcutSheet : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a StudySession")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY openChanged)
    Q_PROPERTY(ShortcutList *keys READ keys CONSTANT)
public:
    explicit ShortcutSheet(const PolicyHolder &policy, QObject *parent = nullptr);

    bool isOpen() const { return m_open; }
    ShortcutList *keys() { return &m_keys; }

    Q_INVOKABLE void open();
    Q_INVOKABLE void close();

signals:
    void openChanged();

private:
    const PolicyHolder &m_policy;
    ShortcutList m_keys;
    bool m_open = false;
};
