#pragma once

#include "media/video_engine.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>

class VideoFrameSource;

// Lets QML hold a VideoEngine without the media layer knowing about QML.
struct VideoEngineForeign
{
    Q_GADGET
    QML_FOREIGN(VideoEngine)
    QML_ANONYMOUS
};

// The picture of a video engine in the Qt Quick scene, letterboxed in black. The engine
// draws at this item's size in device pixels; the item shows each new picture as a
// texture. An engine that cannot draw (a fake in tests) leaves the item plain black.
class VideoSurface : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VideoEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)

public:
    explicit VideoSurface(QQuickItem *parent = nullptr);
    ~VideoSurface() override;

    VideoEngine *engine() const { return m_engine; }
    void setEngine(VideoEngine *engine);

signals:
    void engineChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void takeFrame();
    void updateFrameSize();
    void detach();

    QPointer<VideoEngine> m_engine;
    // The engine again when it can draw its picture, else null.
    QPointer<VideoFrameSource> m_source;
    QMetaObject::Connection m_frameConnection;
    QMetaObject::Connection m_destroyedConnection;
    // The newest picture not yet handed to the scene graph; released once it has been, so
    // that the engine can draw the next one into the same memory.
    QImage m_pendingFrame;
    bool m_clearPicture = false;
};
