#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

// The one transient message line at the bottom of the window: a new message replaces the
// shown one and each message disappears after its display time.
class MessageBar : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    explicit MessageBar(std::chrono::milliseconds displayTime = std::chrono::seconds(4),
                        QObject *parent = nullptr);

    QString text() const { return m_text; }

public slots:
    void show(const QString &text);
    void clear();

signals:
    void textChanged();

private:
    void setText(const QString &text);

    QString m_text;
    QTimer m_hideTimer;
};
