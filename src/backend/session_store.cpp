/*
 * Keeps a sign-in between runs in two places that work together: the session JSON in the device's
 * secure storage and a marker file that overrules it. Reading looks at the marker first, storing
 * removes it after the write, and clearing writes it before deleting the session. The credentials
 * file of earlier versions is handled apart from both, and is only read or deleted here.
 */
#include "backend/session_store.h"

#include "host/device_channel.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

SessionStore::SessionStore(DeviceChannel &device, FolderEnvironment environment)
    : m_device(device), m_environment(std::move(environment))
{
}

QString SessionStore::legacyCredentialPath() const
{
    // The choice depends on whether HOME is set, not on its content: a HOME that is set but blank
    // leads to the temp folder, not to USERPROFILE.
    const std::optional<QString> &folderVariable =
        m_environment.home ? m_environment.home : m_environment.userProfile;
    const QString base = folderVariable ? folderVariable->trimmed() : QString();
    if (!base.isEmpty())
        return base + QStringLiteral("/.veltrano_app/cred");
    return m_environment.tempFolder + QStringLiteral("/veltrano_app/cred");
}

QCoro::Task<QString> SessionStore::markerPath()
{
    // An empty result means that the learning folder is not available; the callers then work
    // without a marker.
    const LearningFolder folder = co_await m_device.learningFolder();
    co_return folder.isAvailable() ? QDir(folder.path).filePath(markerName) : QString();
}

QCoro::Task<std::optional<Json>> SessionStore::readStoredSession()
{
    const QString marker = co_await markerPath();
    // Checked before the storage is read, so a session whose deletion failed still counts as
    // signed out.
    if (!marker.isEmpty() && QFile::exists(marker))
        co_return std::nullopt;
    const QString text = co_await m_device.readSecureSession();
    if (text.isEmpty())
        co_return std::nullopt;
    std::optional<Json> parsed = parseJson(text.toUtf8());
    if (!parsed || !parsed->is_object())
        co_return std::nullopt;
    co_return parsed;
}

QCoro::Task<bool> SessionStore::storeSession(Json session)
{
    const bool stored = co_await m_device.writeSecureSession(toQString(session.dump()));
    if (!stored) {
        // Whatever the storage kept before must not be resumed in place of this session.
        co_await clearStoredSession();
        co_return false;
    }
    // The marker goes only after the new session is written; removed earlier, it could let an
    // older session be resumed when the write fails.
    const QString marker = co_await markerPath();
    if (!marker.isEmpty() && QFile::exists(marker))
        QFile::remove(marker);
    co_return true;
}

QCoro::Task<bool> SessionStore::storePhoneOnly(QString phone)
{
    Json session = Json::object();
    // The object is built from scratch, so no token gets into it.
    session["account"] = toStdString(phone);
    co_return co_await storeSession(std::move(session));
}

QCoro::Task<std::optional<QString>> SessionStore::clearStoredSession()
{
    bool markerWritten = false;
    const QString marker = co_await markerPath();
    if (!marker.isEmpty()) {
        QSaveFile file(marker);
        if (file.open(QIODevice::WriteOnly)) {
            // The content does not matter, as readers only test whether the file exists.
            file.write("1");
            markerWritten = file.commit();
        }
    }
    const bool deleted = co_await m_device.deleteSecureSession();
    // Either step alone stops a resume, so only the failure of both is an error. Without a
    // learning folder the outcome rests on the deletion.
    if (!markerWritten && !deleted)
        co_return clearFailedText;
    co_return std::nullopt;
}

QCoro::Task<SessionStore::LegacyAccount> SessionStore::readLegacyAccount()
{
    QFile file(legacyCredentialPath());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        co_return LegacyAccount{};
    const QByteArray content = file.readAll().trimmed();
    if (content.isEmpty())
        co_return LegacyAccount{};
    const auto decoded =
        QByteArray::fromBase64Encoding(content, QByteArray::AbortOnBase64DecodingErrors);
    // One illegal character rejects the whole content, where the default decoding would skip it
    // and give a different account.
    if (!decoded)
        co_return LegacyAccount{};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        co_return LegacyAccount{};
    const QStringList lines = text.split(QLatin1Char('\n'));
    // value gives an empty string past the end, so a file with one line yields the account and an
    // empty token.
    co_return LegacyAccount{lines.value(0), lines.value(1)};
}

QCoro::Task<> SessionStore::deleteLegacyCredentials()
{
    const QString path = legacyCredentialPath();
    if (QFile::exists(path))
        QFile::remove(path);
    co_return;
}
