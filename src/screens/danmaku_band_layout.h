#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The drifting band's geometry for QML: where each bubble stands at a clock value.
class DanmakuBandLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int maxBubbles READ maxBubbles CONSTANT)
    Q_PROPERTY(int cycleMs READ cycleMs CONSTANT)
    Q_PROPERTY(double bandHeight READ bandHeight CONSTANT)
public:
    using QObject::QObject;

    int maxBubbles() const;
    int cycleMs() const;
    double bandHeight() const;
    Q_INVOKABLE double bubbleLeft(int index, double clock, double bandWidth) const;
    Q_INVOKABLE double bubbleTop(int index) const;
};
