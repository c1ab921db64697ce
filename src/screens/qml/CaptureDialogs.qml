import QtQuick
import Veltrano.Ui

// The capture dialogs of one study page: whichever its capture has open.
Item {
    id: host
    required property LessonCapture capture

    LocalCaptureView { capture: host.capture.localDialog }
    CloudCaptureView { capture: host.capture.cloudDialog }
}
