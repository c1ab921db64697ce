/*
 * Registers the playback classes with QML from outside, so their own headers need no QML macros.
 * Each struct here is a mere carrier for the registration and holds no data. The registered types
 * can be named in property declarations and their enumerations read, while creating one from QML
 * fails with the message given.
 */
#pragma once

#include "playback/player_engine_controller.h"
#include "playback/study_controls.h"

#include <QtQml/qqml.h>

// The playback layer's types as QML sees them, so that pages declare typed properties and
// read the controller's enumerations; the playback layer itself knows nothing of QML.
// QML never creates them: a study page gets its controller and controls from StudyPages.

struct PlayerEngineControllerForeign
{
    // Q_GADGET makes moc read the struct, without which the QML macros below would register
    // nothing. QML_FOREIGN points the registration at the real class.
    Q_GADGET
    QML_FOREIGN(PlayerEngineController)
    QML_NAMED_ELEMENT(PlayerEngineController)
    QML_UNCREATABLE("opened by StudyPages")
};

struct SeekControlForeign
{
    // The explicit name is needed, as QML_ELEMENT would publish the struct's own name with its
    // Foreign ending.
    Q_GADGET
    QML_FOREIGN(SeekControl)
    QML_NAMED_ELEMENT(SeekControl)
    QML_UNCREATABLE("part of a PlayerEngineController")
};

struct PlaybackRateForeign
{
    Q_GADGET
    QML_FOREIGN(PlaybackRate)
    QML_NAMED_ELEMENT(PlaybackRate)
    QML_UNCREATABLE("part of a PlayerEngineController")
};

struct RateChoicesForeign
{
    // Reached in QML through a PlaybackRate; registering it lets that value be used with its type.
    Q_GADGET
    QML_FOREIGN(RateChoices)
    QML_NAMED_ELEMENT(RateChoices)
    QML_UNCREATABLE("part of a PlaybackRate")
};

struct SubtitleTrackForeign
{
    Q_GADGET
    QML_FOREIGN(SubtitleTrack)
    QML_NAMED_ELEMENT(SubtitleTrack)
    QML_UNCREATABLE("part of a PlayerEngineController")
};

struct StudyControlsForeign
{
    // The types below that name StudyControls or PlayerControls as their whole are obtained
    // through these objects, not made by a page.
    Q_GADGET
    QML_FOREIGN(StudyControls)
    QML_NAMED_ELEMENT(StudyControls)
    QML_UNCREATABLE("part of a StudySession")
};

struct PlayerControlsForeign
{
    Q_GADGET
    QML_FOREIGN(PlayerControls)
    QML_NAMED_ELEMENT(PlayerControls)
    QML_UNCREATABLE("part of StudyControls")
};

struct PictureSettingsForeign
{
    // The message is what a developer sees on trying to create the type, so it names where to get
    // one.
    Q_GADGET
    QML_FOREIGN(PictureSettings)
    QML_NAMED_ELEMENT(PictureSettings)
    QML_UNCREATABLE("part of StudyControls")
};

struct SpeedBoostForeign
{
    Q_GADGET
    QML_FOREIGN(SpeedBoost)
    QML_NAMED_ELEMENT(SpeedBoost)
    QML_UNCREATABLE("part of StudyControls")
};

struct FullScreenSessionForeign
{
    Q_GADGET
    QML_FOREIGN(FullScreenSession)
    QML_NAMED_ELEMENT(FullScreenSession)
    QML_UNCREATABLE("part of StudyControls")
};

struct GestureHintForeign
{
    Q_GADGET
    QML_FOREIGN(GestureHint)
    QML_NAMED_ELEMENT(GestureHint)
    QML_UNCREATABLE("part of PlayerControls")
};

struct PositionBarModelForeign
{
    // A further playback class needs a struct of the same four macros, with the class name
    // repeated in the foreign and the named element.
    Q_GADGET
    QML_FOREIGN(PositionBarModel)
    QML_NAMED_ELEMENT(PositionBarModel)
    QML_UNCREATABLE("part of PlayerControls")
};
