/*
 * Draws the frames of a video engine as a texture over a black rectangle. A frame signal stores
 * the newest image and requests a repaint; updatePaintNode() later turns that image into a
 * texture. Qt Quick calls it while the GUI thread is blocked, so the pending image and the clear
 * flag need no lock. In the other direction, the item tells the engine which size to draw whenever
 * its size, window, visibility or pixel ratio changes.
 */
#include "screens/video_surface.h"

#include "media/video_frame_source.h"

#include <QQuickWindow>
#include <QSGSimpleRectNode>
#include <QSGSimpleTextureNode>

namespace {

// The largest rectangle of the picture's shape centred in the area.
QRectF letterboxed(QSizeF picture, const QRectF &area)
{
    // In an 800x600 area at the origin a 1600x900 picture is scaled to 800x450, and its top lands
    // at 300 - 225 = 75.
    const QSizeF fitted = picture.scaled(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted);
}

} // namespace

VideoSurface::VideoSurface(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

VideoSurface::~VideoSurface()
{
    detach();
}

void VideoSurface::setEngine(VideoEngine *engine)
{
    if (engine == m_engine)
        return;
    // Must run before the members change, since it disconnects and stops the old engine through
    // them.
    detach();
    m_engine = engine;
    m_source = qobject_cast<VideoFrameSource *>(engine);
    if (m_engine) {
        m_destroyedConnection = connect(m_engine, &QObject::destroyed, this, [this] { setEngine(nullptr); });
    }
    if (m_source) {
        m_frameConnection = connect(m_source, &VideoFrameSource::frameReady, this, &VideoSurface::takeFrame);
        // Picks up a frame the engine already holds, which would otherwise stay unseen until the
        // next frameReady.
        takeFrame();
        updateFrameSize();
    }
    emit engineChanged();
}

void VideoSurface::detach()
{
    disconnect(m_frameConnection);
    disconnect(m_destroyedConnection);
    // Nobody shows the old engine's picture any more, so it may stop drawing.
    if (m_source)
        m_source->setFrameSize(QSize());
    m_source = nullptr;
    m_engine = nullptr;
    m_pendingFrame = QImage();
    // The scene graph node may only be touched in updatePaintNode(), so the removal is left to the
    // next paint.
    m_clearPicture = true;
    update();
}

void VideoSurface::takeFrame()
{
    m_pendingFrame = m_source->currentFrame();
    if (!m_pendingFrame.isNull())
        update();
}

void VideoSurface::updateFrameSize()
{
    if (!m_source)
        return;
    const bool shown = window() && isVisible();
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // A 640x360 item at ratio 1.5 asks for 960x540; a hidden item, or one without a window, passes
    // an invalid size.
    m_source->setFrameSize(shown ? (size() * ratio).toSize() : QSize());
}

void VideoSurface::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        updateFrameSize();
        update();
    }
}

void VideoSurface::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged || change == ItemDevicePixelRatioHasChanged)
        updateFrameSize();
}

QSGNode *VideoSurface::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    // The root is the black rectangle of the last paint, null on the first one; its only child, if
    // present, is the picture.
    auto *background = static_cast<QSGSimpleRectNode *>(oldNode);
    if (!background)
        background = new QSGSimpleRectNode(boundingRect(), Qt::black);
    background->setRect(boundingRect());

    auto *picture = static_cast<QSGSimpleTextureNode *>(background->firstChild());
    // The picture node owns its texture, so deleting it frees both. With no new frame and no clear
    // request it is kept and only laid out again.
    if (picture && (m_clearPicture || !m_pendingFrame.isNull())) {
        background->removeChildNode(picture);
        delete picture;
        picture = nullptr;
    }
    m_clearPicture = false;
    if (!m_pendingFrame.isNull()) {
        picture = new QSGSimpleTextureNode;
        picture->setOwnsTexture(true);
        picture->setFiltering(QSGTexture::Linear);
        picture->setTexture(window()->createTextureFromImage(m_pendingFrame));
        background->appendChildNode(picture);
        m_pendingFrame = QImage();
    }
    // The engine draws at this item's size, so the picture fills it; while a new size is on
    // its way the previous picture keeps its shape.
    if (picture)
        picture->setRect(letterboxed(picture->texture()->textureSize(), boundingRect()));
    return background;
}
