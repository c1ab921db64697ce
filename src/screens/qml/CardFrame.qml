pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts

// A white card with rounded corners and a hairline border; content goes in a padded column.
Rectangle {
    id: card
    default property alias content: column.data
    property int padding: 18
    property alias spacing: column.spacing

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 2 * padding
    radius: 16
    color: Theme.card
    border.color: Qt.rgba(0x14 / 255, 0x11 / 255, 0x0D / 255, 0.08)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: card.padding
        spacing: 10
    }
}
