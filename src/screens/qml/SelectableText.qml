pragma ComponentBehavior: Bound
import QtQuick

// Text the student may need to copy by hand, such as a link: read-only, selectable with the
// mouse, shown as plain text, and wrapped anywhere so a long address stays inside its box.
TextEdit {
    textFormat: TextEdit.PlainText
    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.WrapAnywhere
    selectionColor: Theme.gold
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
