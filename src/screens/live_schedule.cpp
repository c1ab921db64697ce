/*
 * Reduces the catalogue's live sessions to one card for the first of them. A catalogue change
 * rebuilds the card from scratch, and the view is told only when the result differs.
 */
#include "screens/live_schedule.h"

#include "catalogue/catalogue_store.h"
#include "catalogue/course_labels.h"

void LiveSchedule::setCatalogue(CatalogueStore *catalogue)
{
    // The first catalogue stays; later ones and null are ignored, so the signal is connected once.
    if (m_catalogue || !catalogue)
        return;
    m_catalogue = catalogue;
    // Also emitted when the courses change: the card shows the course's label.
    connect(catalogue, &CatalogueStore::liveSessionsChanged, this, &LiveSchedule::refresh);
    emit catalogueChanged();
    refresh();
}

void LiveSchedule::refresh()
{
    LiveSessionCard next;
    // With no sessions the default card remains, which clears the one shown before.
    if (!m_catalogue->liveSessions().isEmpty()) {
        const LiveSessionRecord &session = m_catalogue->liveSessions().first();
        next.present = true;
        next.liveId = session.id;
        next.startsAtText = session.startsAtText;
        next.classLabel = classLabel(session.className, {session.schoolName});
        next.courseLabel = m_catalogue->courseLabelOf(session);
        next.reservationLine =
            QStringLiteral("%1 人预约 · %2 份讲义").arg(session.reserved).arg(session.handoutCount);
    }
    if (next == m_nextSession)
        return;
    m_nextSession = next;
    emit nextSessionChanged();
}
