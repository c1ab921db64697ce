#pragma once

#include "screens/console_samples.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The course operations page's local state: the "新增课程" form (name, teacher, time, school,
// class, kind) and the course rows, starting from the samples. "发布" adds a row here only;
// nothing is sent anywhere, and a new page starts again from the samples.
class CourseOperations : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString courseName READ courseName WRITE setCourseName NOTIFY formChanged)
    Q_PROPERTY(QString teacher READ teacher WRITE setTeacher NOTIFY formChanged)
    Q_PROPERTY(QString timeText READ timeText WRITE setTimeText NOTIFY formChanged)
    Q_PROPERTY(QString schoolId READ schoolId NOTIFY scopeChanged)
    Q_PROPERTY(QString classId READ classId NOTIFY scopeChanged)
    // "package", "live" or "recording".
    Q_PROPERTY(QString kind READ kind NOTIFY kindChanged)
    // Maps of id and name: every school, and the classes of the selected school.
    Q_PROPERTY(QVariantList schools READ schools CONSTANT)
    Q_PROPERTY(QVariantList classes READ classes NOTIFY scopeChanged)
    // Index of the selected school and class in those lists.
    Q_PROPERTY(int schoolIndex READ schoolIndex NOTIFY scopeChanged)
    Q_PROPERTY(int classIndex READ classIndex NOTIFY scopeChanged)
    // The selected school's and class's names, joined by " · ".
    Q_PROPERTY(QString scopeText READ scopeText NOTIFY scopeChanged)
    // Maps of key and label for the three kinds, in chip order.
    Q_PROPERTY(QVariantList kinds READ kinds CONSTANT)
    // Maps of title, line (school · class · teacher · time), kind, kindLabel and glyph, newest
    // first.
    Q_PROPERTY(QVariantList courses READ courses NOTIFY coursesChanged)
public:
    explicit CourseOperations(QObject *parent = nullptr);

    QString courseName() const { return m_form.courseName; }
    void setCourseName(const QString &name);
    QString teacher() const { return m_form.teacher; }
    void setTeacher(const QString &teacher);
    QString timeText() const { return m_form.timeText; }
    void setTimeText(const QString &text);
    QString schoolId() const { return m_form.schoolId; }
    QString classId() const { return m_form.classId; }
    QString kind() const;
    QVariantList schools() const;
    QVariantList classes() const;
    int schoolIndex() const;
    int classIndex() const;
    QString scopeText() const;
    QVariantList kinds() const;
    QVariantList courses() const;

    // The selected school, or the first one when the id matches none; the same for classes.
    ConsoleSamples::School selectedSchool() const;
    ConsoleSamples::ClassRoom selectedClass() const;
    const QList<ConsoleSamples::CourseRow> &rows() const { return m_rows; }

    // Selects the school and the first of its classes.
    Q_INVOKABLE void chooseSchool(const QString &schoolId);
    Q_INVOKABLE void chooseClass(const QString &classId);
    Q_INVOKABLE void chooseKind(const QString &kind);
    // Adds the form as the first row, unless the trimmed name is empty.
    Q_INVOKABLE void publish();

signals:
    void formChanged();
    void scopeChanged();
    void kindChanged();
    void coursesChanged();

private:
    ConsoleSamples::CourseForm m_form;
    QList<ConsoleSamples::CourseRow> m_rows;
};
