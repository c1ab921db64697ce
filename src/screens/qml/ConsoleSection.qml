import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// An owner console page made only of fixed samples: the live session card, the stat
// tiles, a heading with its steps, and the action rows, each shown when the page has it.
ConsolePage {
    id: section
    // A page key of the console samples ("overview", "students", "live", "hub", …).
    required property string pageKey
    signal openDetail(var row)
    signal openLiveConsole()

    objectName: pageKey + "Console"
    tag: content.tag
    title: content.title
    subtitle: content.subtitle

    ConsolePageContent {
        id: content
        page: section.pageKey
    }

    function activate(row) {
        if (row.opens === "liveConsole")
            section.openLiveConsole()
        else
            section.openDetail(row)
    }

    HeroCard {
        objectName: "liveSessionCard"
        visible: content.liveCardTitle.length > 0
        Badge {
            dark: true
            text: content.liveCardChip
        }
        PlainLabel {
            Layout.fillWidth: true
            text: content.liveCardTitle
            color: "white"
            font.pixelSize: 20
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        PillButton {
            objectName: "enterLiveConsoleButton"
            tonal: true
            filled: false
            textColor: "#E9D3A5"
            text: content.liveCardButton
            onClicked: section.openLiveConsole()
        }
    }

    StatTiles {
        visible: content.tiles.length > 0
        model: content.tiles
    }

    PlainLabel {
        objectName: "consoleHeading"
        visible: content.heading.length > 0
        Layout.topMargin: 6
        text: content.heading
        color: Theme.ink
        font.pixelSize: 18
        font.weight: Font.Bold
    }

    CardFrame {
        objectName: "stepsCard"
        visible: content.steps.length > 0
        spacing: 14
        Repeater {
            model: content.steps
            RowLayout {
                id: step
                required property var modelData
                Layout.fillWidth: true
                spacing: 12
                Chip {
                    Layout.alignment: Qt.AlignTop
                    text: step.modelData.label
                    fill: Theme.ink
                    textColor: "#E9D3A5"
                    font.weight: Font.Bold
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: step.modelData.text
                    color: Theme.ink
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    Repeater {
        model: content.rows
        ActionRow {
            required property var modelData
            objectName: "consoleRow"
            glyph: modelData.glyph
            title: modelData.title
            detail: modelData.text
            chip: modelData.chip
            onClicked: section.activate(modelData) // qmllint disable unqualified
        }
    }
}
