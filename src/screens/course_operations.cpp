/*
 * Keeps the course form and the course rows in memory and hands them to QML as lists of maps. The
 * form holds only ids for school and class; names, indexes and the scope text are looked up in
 * ConsoleSamples on each read, with fallbacks when an id matches nothing. Setters and choosers
 * change the form and emit the signal for their part of it. publish() turns the current form into
 * a new first row.
 */
#include "screens/course_operations.h"

#include <array>

namespace {

using ConsoleSamples::ClassRoom;
using ConsoleSamples::School;

struct KindKey
{
    CourseContentKind kind;
    const char *key;
    const char16_t *glyph; // Material Icons code point of the course list's rows
};

// Ties each kind to its QML key and its glyph. The order is the one kinds() returns, and the first
// entry doubles as the fallback in entryOf().
constexpr std::array kindKeys = {KindKey{CourseContentKind::package, "package", u"\ue865"},
                                 KindKey{CourseContentKind::live, "live", u"\ue639"},
                                 KindKey{CourseContentKind::recording, "recording", u"\ue04a"}};

// A kind without an entry gets the first one, package, so callers can use the reference without a
// check.
const KindKey &entryOf(CourseContentKind kind)
{
    for (const KindKey &entry : kindKeys) {
        if (entry.kind == kind)
            return entry;
    }
    return kindKeys.front();
}

QString keyOf(CourseContentKind kind)
{
    return QString::fromLatin1(entryOf(kind).key);
}

QVariantMap idAndName(const QString &id, const QString &name)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

// Keeps the order of the samples, which decides the class chooseSchool() preselects; an id no
// class refers to gives an empty list.
QList<ClassRoom> classesOf(const QString &schoolId)
{
    QList<ClassRoom> list;
    for (const ClassRoom &klass : ConsoleSamples::classes()) {
        if (klass.schoolId == schoolId)
            list.append(klass);
    }
    return list;
}

} // namespace

CourseOperations::CourseOperations(QObject *parent)
    : QObject(parent), m_form(ConsoleSamples::initialForm()), m_rows(ConsoleSamples::initialCourses())
{
}

void CourseOperations::setCourseName(const QString &name)
{
    // Setting the same text again emits no signal, so a field bound both ways to this property
    // does not keep triggering itself.
    if (name == m_form.courseName)
        return;
    m_form.courseName = name;
    emit formChanged();
}

void CourseOperations::setTeacher(const QString &teacher)
{
    if (teacher == m_form.teacher)
        return;
    m_form.teacher = teacher;
    emit formChanged();
}

void CourseOperations::setTimeText(const QString &text)
{
    if (text == m_form.timeText)
        return;
    m_form.timeText = text;
    emit formChanged();
}

QString CourseOperations::kind() const
{
    return keyOf(m_form.kind);
}

QVariantList CourseOperations::schools() const
{
    QVariantList list;
    for (const School &school : ConsoleSamples::schools())
        list.append(idAndName(school.id, school.name));
    return list;
}

QVariantList CourseOperations::classes() const
{
    QVariantList list;
    // Goes through selectedSchool() rather than the stored id, so an unknown school id lists the
    // classes of the first school, the one schoolIndex() points at.
    for (const ClassRoom &klass : classesOf(selectedSchool().id))
        list.append(idAndName(klass.id, klass.name));
    return list;
}

int CourseOperations::schoolIndex() const
{
    const QList<School> &all = ConsoleSamples::schools();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].id == m_form.schoolId)
            return int(i);
    }
    return 0;
}

int CourseOperations::classIndex() const
{
    const QList<ClassRoom> shown = classesOf(selectedSchool().id);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i].id == m_form.classId)
            return int(i);
    }
    // -1 means the stored class is not among the selected school's classes, for example when the
    // school has none and the id is empty. Unlike schoolIndex(), this does not fall back to the
    // first entry.
    return -1;
}

ConsoleSamples::School CourseOperations::selectedSchool() const
{
    const QList<School> &all = ConsoleSamples::schools();
    // Relies on the samples holding at least one school, because schoolIndex() returns 0 when no
    // id matches.
    return all[schoolIndex()];
}

ConsoleSamples::ClassRoom CourseOperations::selectedClass() const
{
    // Searches the classes of all schools, not just the selected one, and needs at least one
    // sample class for the fallback below.
    for (const ClassRoom &klass : ConsoleSamples::classes()) {
        if (klass.id == m_form.classId)
            return klass;
    }
    return ConsoleSamples::classes().first();
}

QString CourseOperations::scopeText() const
{
    return selectedSchool().name + QStringLiteral(" · ") + selectedClass().name;
}

QVariantList CourseOperations::kinds() const
{
    QVariantList list;
    for (const KindKey &entry : kindKeys) {
        list.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(entry.key)},
                                {QStringLiteral("label"), courseContentKindLabel(entry.kind)}});
    }
    return list;
}

QVariantList CourseOperations::courses() const
{
    QVariantList list;
    for (const ConsoleSamples::CourseRow &row : m_rows) {
        // Empty parts are joined too, so a row without a time text ends in the separator.
        const QString line = QStringList{row.schoolName, row.className, row.teacher, row.timeText}.join(
            QStringLiteral(" · "));
        list.append(QVariantMap{{QStringLiteral("title"), row.title},
                                {QStringLiteral("line"), line},
                                {QStringLiteral("kind"), keyOf(row.kind)},
                                {QStringLiteral("glyph"), QString::fromUtf16(entryOf(row.kind).glyph)},
                                {QStringLiteral("kindLabel"), courseContentKindLabel(row.kind)}});
    }
    return list;
}

void CourseOperations::chooseSchool(const QString &schoolId)
{
    // The id is stored as given, and choosing the same school again resets the class to its first
    // one. The school must be set before the classes are read, since selectedSchool() looks at the
    // form.
    m_form.schoolId = schoolId;
    const QList<ClassRoom> shown = classesOf(selectedSchool().id);
    m_form.classId = shown.isEmpty() ? QString() : shown.first().id;
    emit scopeChanged();
}

void CourseOperations::chooseClass(const QString &classId)
{
    if (classId == m_form.classId)
        return;
    // The id is not checked against the selected school; one from another school makes
    // classIndex() return -1.
    m_form.classId = classId;
    emit scopeChanged();
}

void CourseOperations::chooseKind(const QString &kind)
{
    for (const KindKey &entry : kindKeys) {
        // An unknown key or the kind already chosen changes nothing and emits nothing.
        if (kind == QLatin1String(entry.key) && entry.kind != m_form.kind) {
            m_form.kind = entry.kind;
            emit kindChanged();
        }
    }
}

void CourseOperations::publish()
{
    // Trimming applies to the new row only; the form keeps its text as typed, and publishing does
    // not clear it.
    const QString title = m_form.courseName.trimmed();
    if (title.isEmpty())
        return;
    const QString teacher = m_form.teacher.trimmed();
    // Prepending keeps the newest row first. The row stores names rather than ids, so later
    // choices in the form leave it as it is, and a blank teacher is replaced by the default one.
    m_rows.prepend({title, selectedSchool().name, selectedClass().name, m_form.kind,
                    teacher.isEmpty() ? ConsoleSamples::defaultTeacher() : teacher, m_form.timeText.trimmed(), 0,
                    QStringLiteral("已发布")});
    emit coursesChanged();
}
