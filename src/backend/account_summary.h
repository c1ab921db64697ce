#pragma once

#include <QObject>

// Who is signed in, as every screen and report shows it. Keeps its last value after
// sign-out until the next sign-in publishes a new one.
class AccountSummary : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString phone READ phone NOTIFY changed)
    Q_PROPERTY(QString maskedPhone READ maskedPhone NOTIFY changed)
    Q_PROPERTY(QString deviceId READ deviceId NOTIFY changed)
public:
    struct Value
    {
        QString displayName = QStringLiteral("已绑定学员");
        QString phone;
        QString maskedPhone;
        QString deviceId = QStringLiteral("A7K3");
        bool operator==(const Value &) const = default;
    };

    using QObject::QObject;

    const Value &value() const { return m_value; }
    void publish(Value value);

    QString displayName() const { return m_value.displayName; }
    QString phone() const { return m_value.phone; }
    QString maskedPhone() const { return m_value.maskedPhone; }
    QString deviceId() const { return m_value.deviceId; }

signals:
    void changed();

private:
    Value m_value;
};
