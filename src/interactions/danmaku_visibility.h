#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

class DanmakuPreference;

// Whether a study page draws the danmaku band. Starts visible, takes the stored preference
// once it is read unless the student has toggled meanwhile, and stores every toggle.
class DanmakuVisibility : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    // The switch's label: "弹幕开" while shown, "弹幕关" while hidden.
    Q_PROPERTY(QString label READ label NOTIFY visibleChanged)
public:
    explicit DanmakuVisibility(DanmakuPreference &preference, QObject *parent = nullptr);

    QCoro::Task<> load();
    Q_INVOKABLE void toggle();

    bool visible() const { return m_visible; }
    bool changedByUser() const { return m_changedByUser; }
    QString label() const;

signals:
    void visibleChanged();

private:
    void setVisible(bool visible);

    DanmakuPreference &m_preference;
    bool m_visible = true;
    bool m_changedByUser = false;
};
