#pragma once

#include "interactions/capture_player.h"

#include <QPointer>

class PlayerEngineController;

// A study page's controller as its capture sees it: the current engine's snapshot and frame
// grab, and the controller's own pause (which records progress as the student's pause does).
// A grab while no engine is current gives nothing.
class ControllerCapturePlayer final : public CapturePlayer
{
public:
    explicit ControllerCapturePlayer(PlayerEngineController &controller);

    bool isReady() const override;
    std::chrono::milliseconds position() const override;
    void seekTo(std::chrono::milliseconds position) override;
    bool isInitialized() const override;
    std::chrono::milliseconds duration() const override;
    QSize videoSize() const override;
    void pause() override;
    QCoro::Task<QByteArray> grabFrame(int width, int height) override;

private:
    PlayerEngineController &m_controller;
};
