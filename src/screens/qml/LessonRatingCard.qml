pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// The teacher tab's rating card: five stars, tapping star k rates k at once.
CardFrame {
    id: card
    objectName: "ratingCard"
    // The LessonInteractions of the page.
    required property LessonInteractions interactions

    PlainLabel { text: "本节评分"; font.weight: Font.Bold; font.pixelSize: 16 }
    RowLayout {
        spacing: 2
        Repeater {
            model: 5
            ToolButton {
                id: star
                required property int index
                objectName: "ratingStar" + (star.index + 1)
                text: star.index < card.interactions.rating ? "\ue838" : "\ue83a"
                font.family: Theme.iconFamily
                font.pixelSize: 30
                Accessible.name: (star.index + 1) + " 星"
                contentItem: PlainLabel {
                    text: star.text
                    font: star.font
                    color: Theme.gold
                    horizontalAlignment: Text.AlignHCenter
                }
                onClicked: card.interactions.rateLesson(star.index + 1)
            }
        }
        Chip {
            objectName: "ratingChip"
            Layout.leftMargin: 8
            text: card.interactions.ratingText
            fill: "#F1E4C8"
            textColor: Theme.ink
        }
    }
    PlainLabel {
        Layout.fillWidth: true
        text: "评分只进入负责老师后台，用于定位课程节奏、讲解密度和后续更新优先级。"
        color: Theme.inkSoft
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
