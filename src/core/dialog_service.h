#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <memory>

// A modal question with buttons. The window draws the open request; `ask` completes with
// the label of the chosen button, or "" when the dialog was dismissed or replaced.
class DialogService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY requestChanged)
    Q_PROPERTY(QString title READ title NOTIFY requestChanged)
    Q_PROPERTY(QString body READ body NOTIFY requestChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY requestChanged)
    Q_PROPERTY(QStringList buttons READ buttons NOTIFY requestChanged)
    Q_PROPERTY(QString primaryButton READ primaryButton NOTIFY requestChanged)
public:
    struct Request
    {
        QString title;
        QString body;
        QStringList buttons;   // in display order
        QString primaryButton; // drawn filled; "" for none
        QString detail{};      // shown below the body as small selectable text; "" for none
    };

    using QObject::QObject;
    ~DialogService() override;

    QCoro::Task<QString> ask(Request request);

    bool isOpen() const { return m_pending != nullptr; }
    QString title() const { return m_request.title; }
    QString body() const { return m_request.body; }
    QString detail() const { return m_request.detail; }
    QStringList buttons() const { return m_request.buttons; }
    QString primaryButton() const { return m_request.primaryButton; }

public slots:
    // Closes the open dialog with `button` as the answer ("" = dismissed).
    void choose(const QString &button);

signals:
    void requestChanged();

private:
    struct Pending;
    Request m_request;
    std::shared_ptr<Pending> m_pending;
};
