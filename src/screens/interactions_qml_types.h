#pragma once

#include "interactions/action_feedback.h"
#include "interactions/danmaku_visibility.h"
#include "interactions/cloud_capture_dialog.h"
#include "interactions/feedback_flash.h"
#include "interactions/lesson_capture.h"
#include "interactions/local_capture_dialog.h"
#include "interactions/lesson_interactions.h"
#include "interactions/notes_export.h"
#include "interactions/text_prompt.h"

#include <QAbstractItemModel>
#include <QtQml/qqml.h>

// The interactions layer's types as QML sees them, so that panels declare typed properties
// and read LessonInteractions' post kinds; the layer itself knows nothing of QML. QML never
// creates them: the study page owns them.

struct LessonInteractionsForeign
{
    Q_GADGET
    QML_FOREIGN(LessonInteractions)
    QML_NAMED_ELEMENT(LessonInteractions)
    QML_UNCREATABLE("owned by the study page")
};

struct NotesExportForeign
{
    Q_GADGET
    QML_FOREIGN(NotesExport)
    QML_NAMED_ELEMENT(NotesExport)
    QML_UNCREATABLE("owned by the study page or the archive")
};

// An action's outcome as a signal hands it to a view.
struct ActionFeedbackForeign
{
    Q_GADGET
    QML_FOREIGN(ActionFeedback)
    QML_VALUE_TYPE(actionFeedback)
};

struct TextPromptForeign
{
    Q_GADGET
    QML_FOREIGN(TextPrompt)
    QML_NAMED_ELEMENT(TextPrompt)
    QML_UNCREATABLE("owned by the study page")
};

struct DanmakuVisibilityForeign
{
    Q_GADGET
    QML_FOREIGN(DanmakuVisibility)
    QML_NAMED_ELEMENT(DanmakuVisibility)
    QML_UNCREATABLE("owned by the study page")
};

struct FeedbackFlashForeign
{
    Q_GADGET
    QML_FOREIGN(FeedbackFlash)
    QML_NAMED_ELEMENT(FeedbackFlash)
    QML_UNCREATABLE("owned by the study page")
};

struct LessonCaptureForeign
{
    Q_GADGET
    QML_FOREIGN(LessonCapture)
    QML_NAMED_ELEMENT(LessonCapture)
    QML_UNCREATABLE("owned by the study page")
};

struct LocalCaptureDialogForeign
{
    Q_GADGET
    QML_FOREIGN(LocalCaptureDialog)
    QML_NAMED_ELEMENT(LocalCaptureDialog)
    QML_UNCREATABLE("opened by a capture")
};

struct CloudCaptureDialogForeign
{
    Q_GADGET
    QML_FOREIGN(CloudCaptureDialog)
    QML_NAMED_ELEMENT(CloudCaptureDialog)
    QML_UNCREATABLE("opened by a capture or the learning archive")
};

// The list models of the layer (timeline, discussion, archive) as views bind to them.
struct AbstractItemModelForeign
{
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_NAMED_ELEMENT(AbstractItemModel)
    QML_UNCREATABLE("made by the layer's objects")
};
