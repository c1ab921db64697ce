pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// The screens' text: a Controls Label that always shows its text as plain text. Qt's
// default detects markup and renders it, so a name, a title or a message from outside could
// style or hide itself, or make the window fetch an image address.
Label {
    textFormat: Text.PlainText
}
