// A local capture of a 720p frame from the press of the main button to the saved file,
// through the client's dialog (quota read, grab, checks, PNG encoding off the GUI thread,
// authorisation, exclusive create and flush), against a bare grab + PNG encode + write +
// flush of the same frame on one thread. Prints the median of each, their ratio, and the
// longest time the GUI thread did not get to a 1 ms timer during the client's captures.
#include "backend/backend_client.h"
#include "backend/backend_transport.h"
#include "core/clock.h"
#include "core/file_sync.h"
#include "host/device_channel.h"
#include "host/device_host.h"
#include "interactions/capture_picture_saver.h"
#include "interactions/capture_player.h"
#include "interactions/local_capture_dialog.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int frameWidth = 1280;
constexpr int frameHeight = 720;
constexpr int runs = 15;

// A 720p picture with detail, as a lesson frame has: a gradient with text-like stripes.
QByteArray lessonFrame()
{
    QByteArray bytes(qsizetype(frameWidth) * frameHeight * 4, Qt::Uninitialized);
    auto *pixel = reinterpret_cast<uchar *>(bytes.data());
    for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < frameWidth; ++x, pixel += 4) {
            const bool stroke = (y / 6) % 5 == 0 && (x / 3) % 7 != 0;
            pixel[0] = uchar(stroke ? 20 : 40 + x * 180 / frameWidth);
            pixel[1] = uchar(stroke ? 20 : 60 + y * 150 / frameHeight);
            pixel[2] = uchar(stroke ? 20 : 200 - (x + y) % 90);
            pixel[3] = 0xFF;
        }
    }
    return bytes;
}

class FramePlayer final : public CapturePlayer
{
public:
    explicit FramePlayer(QByteArray frame) : m_frame(std::move(frame)) {}
    bool isReady() const override { return true; }
    std::chrono::milliseconds position() const override { return std::chrono::milliseconds(65'000); }
    void seekTo(std::chrono::milliseconds) override {}
    bool isInitialized() const override { return true; }
    std::chrono::milliseconds duration() const override { return std::chrono::minutes(5); }
    QSize videoSize() const override { return {frameWidth, frameHeight}; }
    void pause() override {}
    QCoro::Task<QByteArray> grabFrame(int, int) override { co_return QByteArray(m_frame.constData(), m_frame.size()); }

private:
    QByteArray m_frame;
};

// The backend's answers to a local capture, without a network.
class LedgerTransport final : public BackendTransport
{
public:
    QCoro::Task<Json> exchange(Json envelope) override
    {
        if (envelope.value("action", std::string()) == "getLessonCaptureQuota")
            co_return Json{{"success", true}, {"enabled", true}, {"captureMode", "local"}, {"remaining", 1000}};
        co_return Json{{"success", true}, {"localAuthorized", true}, {"remaining", 999}};
    }
};

class PicturesHost final : public DeviceHost
{
public:
    explicit PicturesHost(QString path) : m_path(std::move(path)) {}
    QCoro::Task<DeviceReply> invoke(QString method, QVariantMap) override
    {
        co_return DeviceReply::of(method == QLatin1String("getPicturesPath") ? QVariant(m_path) : QVariant());
    }

private:
    QString m_path;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The bare work: the same bytes grabbed (copied), encoded and written with a flush.
double bareCapture(const QByteArray &frame, const QString &folder, int run)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray grabbed(frame.constData(), frame.size());
    const QImage image(reinterpret_cast<const uchar *>(grabbed.constData()), frameWidth, frameHeight,
                       frameWidth * 4, QImage::Format_RGBA8888);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QFile file(QDir(folder).filePath(QStringLiteral("bare-%1.png").arg(run)));
    file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    file.write(png);
    syncToDisk(file);
    file.close();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray frame = lessonFrame();
    QTemporaryDir folder;
    FramePlayer player(frame);
    BackendClient backend(std::make_unique<LedgerTransport>());
    PicturesHost host(folder.path());
    DeviceChannel device(&host);
    CapturePictureSaver saver(device, Clock::system());

    // The GUI thread's longest gap between two ticks of a 1 ms timer while the client works.
    QElapsedTimer sinceTick;
    qint64 longestStallNs = 0;
    bool watching = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (watching)
            longestStallNs = std::max(longestStallNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    ticker.start();

    std::vector<double> client;
    std::vector<double> bare;
    for (int run = 0; run <= runs; ++run) { // run 0 warms both up
        LocalCaptureDialog dialog({backend, Clock::system(), player, saver}, QStringLiteral("L1"), 65'000, 1000);
        QElapsedTimer timer;
        sinceTick.restart();
        watching = run > 0;
        timer.start();
        dialog.pressMain();
        while (!dialog.saved()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (!dialog.busy() && !dialog.saved()) {
                std::fprintf(stderr, "capture failed: %s\n", qPrintable(dialog.status()));
                return 1;
            }
        }
        const double clientMs = timer.nsecsElapsed() / 1e6;
        watching = false;
        const double bareMs = bareCapture(frame, folder.path(), run);
        if (run > 0) {
            client.push_back(clientMs);
            bare.push_back(bareMs);
        }
    }

    const double clientMedian = median(client);
    const double bareMedian = median(bare);
    std::printf("capture of a 1280x720 frame, median of %d runs:\n", runs);
    std::printf("  client, press to saved file: %.1f ms\n", clientMedian);
    std::printf("  bare grab + PNG encode + write + flush: %.1f ms\n", bareMedian);
    std::printf("  ratio: %.2fx (goal <= 1.3x)\n", clientMedian / bareMedian);
    std::printf("  longest GUI-thread stall during the client's captures: %.1f ms (goal <= 16 ms)\n",
                longestStallNs / 1e6);
    return 0;
}
