pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Veltrano.Ui

// "直播": the account's next live class (only the first one is shown) and the replay of
// the first course.
SectionPage {
    id: section
    objectName: "liveSection"
    required property AppServices services
    signal openLive(string liveId)
    signal openStudy(string courseId)

    readonly property liveSessionCard live: schedule.nextSession
    readonly property courseCard firstCourse: courses.continueCourse

    LiveSchedule {
        id: schedule
        catalogue: section.services.catalogue
    }
    CourseList {
        id: courses
        catalogue: section.services.catalogue
    }

    eyebrow: "LIVE CLASS"
    title: "直播与回放"
    subtitle: "直播 · 回放"

    PlaceholderCard {
        objectName: "livePlaceholder"
        visible: !section.live.present
        glyph: "\ue639"
        title: "等待直播排期同步"
        text: "班级直播发布后，回放与排期会按权益同步。"
        badge: "查看回放"
    }

    HeroCard {
        objectName: "liveHero"
        visible: section.live.present
        Badge {
            objectName: "liveStartsAt"
            dark: true
            text: section.live.startsAtText
        }
        PlainLabel {
            objectName: "liveHeroTitle"
            Layout.fillWidth: true
            text: section.live.classLabel
            color: "white"
            font.pixelSize: 22
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        PlainLabel {
            objectName: "liveHeroCourse"
            Layout.fillWidth: true
            visible: text.length > 0
            text: section.live.courseLabel
            color: "#D9CDB6"
            font.pixelSize: 14
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        PillButton {
            objectName: "enterLiveButton"
            Layout.topMargin: 4
            filled: false
            tonal: true
            textColor: "#F3E6C8"
            text: "进入直播间"
            onClicked: section.openLive(section.live.liveId)
        }
    }

    CardFrame {
        objectName: "liveDetail"
        visible: section.live.present
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                PlainLabel {
                    Layout.fillWidth: true
                    text: section.live.classLabel
                    color: Theme.ink
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                PlainLabel {
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: section.live.courseLabel
                    color: Theme.inkSoft
                    font.pixelSize: 13
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                PlainLabel {
                    objectName: "liveReservation"
                    Layout.fillWidth: true
                    text: section.live.reservationLine
                    color: Theme.inkSoft
                    font.pixelSize: 13
                }
            }
            Badge {
                Layout.alignment: Qt.AlignTop
                text: "已预约"
            }
        }
    }

    InfoRow {
        objectName: "liveRow"
        visible: section.live.present
        title: section.live.classLabel
        text: section.live.courseLabel
        action: "进入"
        onActivated: section.openLive(section.live.liveId)
    }

    InfoRow {
        objectName: "replayRow"
        visible: section.firstCourse.present
        title: section.firstCourse.displayTitle
        text: section.firstCourse.courseLabel
        action: "回放"
        onActivated: section.openStudy(section.firstCourse.courseId)
    }
}
