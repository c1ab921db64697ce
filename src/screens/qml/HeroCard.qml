pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts

// The dark, gold-tinted card that heads a page (the live class, the account).
Rectangle {
    id: hero
    default property alias content: column.data
    property int padding: 22
    property alias spacing: column.spacing

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 2 * padding
    radius: 18
    gradient: Gradient {
        GradientStop { position: 0; color: "#1E1911" }
        GradientStop { position: 1; color: "#3A2E1A" }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: hero.padding
        spacing: 10
    }
}
