#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

// A modal editor of one text: the window draws the open request; `ask` completes with the
// trimmed text when the student saves, or nothing when the editor is cancelled, dismissed
// or replaced.
class TextPrompt : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY requestChanged)
    Q_PROPERTY(QString title READ title NOTIFY requestChanged)
    Q_PROPERTY(QString text READ text NOTIFY requestChanged)
    Q_PROPERTY(int maxLength READ maxLength NOTIFY requestChanged)
public:
    struct Request
    {
        QString title;
        QString text; // the field's initial content
        int maxLength = 0;
    };

    using QObject::QObject;
    ~TextPrompt() override;

    QCoro::Task<std::optional<QString>> ask(Request request);

    bool isOpen() const { return m_pending != nullptr; }
    QString title() const { return m_request.title; }
    QString text() const { return m_request.text; }
    int maxLength() const { return m_request.maxLength; }

public slots:
    void save(const QString &text);
    void cancel();

signals:
    void requestChanged();

private:
    void close(std::optional<QString> answer);

    struct Pending;
    Request m_request;
    std::shared_ptr<Pending> m_pending;
};
