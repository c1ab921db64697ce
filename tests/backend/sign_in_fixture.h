/*
 * Wires the sign-in objects together for tests: a device channel over a storage host that
 * remembers its secret, a fake backend, and the store, completion and flow on top. Member order is
 * the wiring order, since later members are built from earlier ones. Helpers plant an old
 * credential file or a stored session beforehand, and read back what the storage and the folder
 * hold afterwards.
 */
#pragma once

#include "backend/account_summary.h"
#include "backend/secure_storage_host.h"
#include "backend/session_store.h"
#include "backend/sign_in_completion.h"
#include "backend/sign_in_flow.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "support/fake_transport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Everything the sign-in flows touch, around a stateful secure storage and a scripted
// backend, inside one temporary folder (home, temporary folder, application data).
struct SignInFixture
{
    SignInFixture()
    {
        // Runs after all members are built, flow included, so nothing may need these answers while
        // being constructed.
        host.dataPath = dir.filePath("appdata");
        host.answer("getInstallDeviceId", "DV00000000000000AA");
    }

    static FolderEnvironment environmentIn(const QTemporaryDir &dir)
    {
        FolderEnvironment environment;
        environment.home = dir.filePath("home");
        environment.tempFolder = dir.filePath("tmp");
        return environment;
    }

    // Called while flow is being initialised, so each member it names must be declared above flow.
    SignInFlow::Dependencies dependencies()
    {
        return {backend.client, device, store, completion, messages, environment,
                QStringLiteral("windows")};
    }
    // Ends the sign-in screen's footer.
    static inline const QString filingNumber = QStringLiteral("测试备案号");

    QString markerPath() const { return dir.filePath("appdata/learning/signed-out"); }
    bool markerExists() const { return QFile::exists(markerPath()); }
    QString legacyPath() const { return dir.filePath("home/.veltrano_app/cred"); }
    void writeLegacy(const QByteArray &text)
    {
        // QFile does not create missing folders, and the temporary folder starts empty.
        QDir().mkpath(QFileInfo(legacyPath()).absolutePath());
        QFile file(legacyPath());
        file.open(QIODevice::WriteOnly);
        file.write(text.toBase64());
    }
    // The stored session as the storage holds it, or null when nothing usable is stored.
    Json storedJson() const
    {
        if (!host.secret)
            return nullptr;
        return parseJson(host.secret->toUtf8()).value_or(Json());
    }
    // Bypasses the device channel, so writable is not consulted.
    void storeSecret(const Json &session) { host.secret = QString::fromStdString(session.dump()); }

    static Json successAnswer(const char *role = "student")
    {
        return {{"success", true},
                {"sessionToken", "tok-new"},
                {"user", {{"name", "李同学"}, {"phone", "13800001234"}, {"role", role}}},
                {"courses", Json::array()}};
    }

    // Declared first, so it is destroyed last and the folder outlives its users.
    QTemporaryDir dir;
    FolderEnvironment environment = environmentIn(dir);
    SecureStorageHost host;
    DeviceChannel device{&host};
    FakeBackend backend;
    AccountSummary account;
    MessageBar messages;
    SessionStore store{device, environment};
    SignInCompletion completion{backend.client, account};
    SignInFlow flow{dependencies()};
};
