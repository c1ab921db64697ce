/*
 * Holds the fixed section tables of the three roles and turns the chosen one into model rows.
 * show() replaces all rows at once, and keyAt() lets the shell translate a position back into a
 * key.
 */
#include "screens/portal_section_list.h"

namespace {

// Plain literals, converted to QString only when the rows are built.
struct Section
{
    const char *key;
    const char *label;
    const char16_t *glyph; // Material Icons code point
    const char *page = ""; // an owner section's console page, a key of the console samples
};

// The student's table stands after the switch, so a value that matches no case gets it too.
QList<Section> sectionsFor(PortalRole role)
{
    switch (role) {
    case PortalRole::superAdmin:
        // Key and page differ where a name would clash: "adminCourses" opens the console page
        // "courses", while the key "courses" belongs to the student and triggers a refresh in
        // PortalShell::select().
        return {{"hub", "中枢", u"\ue871", "hub"},
                {"schools", "院校", u"\ue80c", "schools"},
                {"adminCourses", "课程", u"\ue865", "courses"},
                {"orders", "订单", u"\ue8b0", "orders"},
                {"adminSecurity", "安全", u"\ue32a", "security"}};
    case PortalRole::schoolOwner:
        return {{"overview", "总览", u"\ue871", "overview"},
                {"students", "学员", u"\ue7ef", "students"},
                {"ownerCourses", "课程", u"\ue865", "courses"},
                {"ownerLive", "直播", u"\ue639", "live"},
                {"ownerSecurity", "安全", u"\ue32a", "security"}};
    case PortalRole::student:
        break;
    }
    return {{"learn", "学习", u"\ue80c"},
            {"courses", "课程", u"\ue865"},
            {"live", "直播", u"\ue639"},
            {"materials", "资料", u"\ue873"},
            {"account", "我的", u"\ue7fd"}};
}

} // namespace

PortalSectionList::PortalSectionList(QObject *parent)
    : RowListModel({"key", "label", "glyph", "page"}, parent)
{
    // Matches the shell's initial role; its setRole() returns early for an unchanged role and
    // would leave the list empty for a student.
    show(PortalRole::student);
}

void PortalSectionList::show(PortalRole role)
{
    QList<Row> rows;
    for (const Section &section : sectionsFor(role)) {
        const QString key = QString::fromLatin1(section.key);
        // The labels hold Chinese text and need UTF-8; keys and pages are plain ASCII.
        rows.append({key, {key, QString::fromUtf8(section.label), QString::fromUtf16(section.glyph),
                           QString::fromLatin1(section.page)}});
    }
    replaceRows(rows);
}

QString PortalSectionList::keyAt(int index) const
{
    // Five rows accept 0 to 4; -1 or 5 gives "", which select() takes as no section.
    return index >= 0 && index < count() ? rows().at(index).key : QString();
}
