#pragma once

#include "playback/ab_repeat.h"
#include "playback/full_screen_session.h"
#include "playback/picture_settings.h"
#include "playback/player_controls.h"
#include "playback/speed_boost.h"

#include <QObject>

class Clock;
class DeviceChannel;
class PlayerEngineController;
class PolicyHolder;

// The controls of one study page's playback: the inline layer over the stage and the layer
// of the full-screen page, and what both share (picture settings, speed boost, A–B repeat,
// the full-screen session). The full-screen layer starts from the inline one's state each time
// the page opens and drops its hint and timers when the page closes.
class StudyControls : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PlayerControls *stage READ stage CONSTANT)
    Q_PROPERTY(PlayerControls *fullScreenLayer READ fullScreenLayer CONSTANT)
    Q_PROPERTY(PictureSettings *picture READ picture CONSTANT)
    Q_PROPERTY(SpeedBoost *boost READ boost CONSTANT)
    Q_PROPERTY(FullScreenSession *fullScreen READ fullScreen CONSTANT)
    Q_PROPERTY(AbRepeat *repeat READ repeat CONSTANT)
public:
    struct Dependencies
    {
        Clock &clock;
        PlayerEngineController &player;
        const PolicyHolder &policy;
        DeviceChannel &device;
    };

    explicit StudyControls(Dependencies dependencies, QObject *parent = nullptr);

    PlayerControls *stage() { return &m_stage; }
    PlayerControls *fullScreenLayer() { return &m_fullScreenLayer; }
    PictureSettings *picture() { return &m_picture; }
    SpeedBoost *boost() { return &m_boost; }
    FullScreenSession *fullScreen() { return &m_fullScreen; }
    AbRepeat *repeat() { return &m_repeat; }

private:
    PictureSettings m_picture;
    SpeedBoost m_boost;
    FullScreenSession m_fullScreen;
    AbRepeat m_repeat;
    PlayerControls m_stage;
    PlayerControls m_fullScreenLayer;
};
