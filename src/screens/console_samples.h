#pragma once

#include "catalogue/course_content_kind.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The owner consoles are demonstration pages: every figure, row and name on them is a
// fixed sample built into the client. This is the one table of those samples; nothing here
// is read from or sent to the backend.
namespace ConsoleSamples {

struct School
{
    QString id;
    QString name;
};

struct ClassRoom
{
    QString id;
    QString schoolId;
    QString name;
};

struct CourseRow
{
    QString title;
    QString schoolName;
    QString className;
    CourseContentKind kind = CourseContentKind::package;
    QString teacher;
    QString timeText;
    int count = 0;
    QString status;
};

// What the "新增课程" form starts with.
struct CourseForm
{
    QString courseName;
    QString teacher;
    QString timeText;
    QString schoolId;
    QString classId;
    CourseContentKind kind = CourseContentKind::live;
};

// The course operations page: its form, its schools, their classes and the rows it starts
// with.
CourseForm initialForm();
const QList<School> &schools();
const QList<ClassRoom> &classes();
QList<CourseRow> initialCourses();
// The teacher of a course published with an empty teacher field.
QString defaultTeacher();

// One console page's fixed content, as maps for the views:
//   tag, title, subtitle;
//   tiles: label, value, note;  heading;  steps: label, text;
//   rows: glyph, title, text, chip, opens ("" for the detail page, "liveConsole");
//   liveCard: chip, title, button (the live page's session card);
//   accountCard: title, text, line;  matrix: platform, facts (the security page);
//   statusLines: label, value (the detail page, key "detail").
// The live console is the key "liveConsole" (title, subtitle, rows). An unknown key gives
// an empty map.
QVariantMap page(const QString &key);

} // namespace ConsoleSamples

// A console page's fixed content for a view: set `page` to a key of ConsoleSamples::page.
class ConsolePageContent : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY changed)
    Q_PROPERTY(QString tag READ tag NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QVariantList steps READ steps NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The live page's session card; all "" on other pages.
    Q_PROPERTY(QString liveCardChip READ liveCardChip NOTIFY changed)
    Q_PROPERTY(QString liveCardTitle READ liveCardTitle NOTIFY changed)
    Q_PROPERTY(QString liveCardButton READ liveCardButton NOTIFY changed)
    // The security page's account card; all "" on other pages.
    Q_PROPERTY(QString accountTitle READ accountTitle NOTIFY changed)
    Q_PROPERTY(QString accountText READ accountText NOTIFY changed)
    Q_PROPERTY(QString accountLine READ accountLine NOTIFY changed)
    Q_PROPERTY(QVariantList matrix READ matrix NOTIFY changed)
    Q_PROPERTY(QVariantList statusLines READ statusLines NOTIFY changed)
public:
    using QObject::QObject;

    QString page() const { return m_page; }
    void setPage(const QString &page);

    QString tag() const { return text("tag"); }
    QString title() const { return text("title"); }
    QString subtitle() const { return text("subtitle"); }
    QVariantList tiles() const { return list("tiles"); }
    QString heading() const { return text("heading"); }
    QVariantList steps() const { return list("steps"); }
    QVariantList rows() const { return list("rows"); }
    QString liveCardChip() const { return inner("liveCard", "chip"); }
    QString liveCardTitle() const { return inner("liveCard", "title"); }
    QString liveCardButton() const { return inner("liveCard", "button"); }
    QString accountTitle() const { return inner("accountCard", "title"); }
    QString accountText() const { return inner("accountCard", "text"); }
    QString accountLine() const { return inner("accountCard", "line"); }
    QVariantList matrix() const { return list("matrix"); }
    QVariantList statusLines() const { return list("statusLines"); }

signals:
    void changed();

private:
    QString text(const char *key) const { return m_content.value(QString::fromLatin1(key)).toString(); }
    QVariantList list(const char *key) const { return m_content.value(QString::fromLatin1(key)).toList(); }
    QString inner(const char *map, const char *key) const
    {
        return m_content.value(QString::fromLatin1(map)).toMap().value(QString::fromLatin1(key)).toString();
    }

    QString m_page;
    QVariantMap m_content;
};
