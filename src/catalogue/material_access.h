#pragma once

#include "catalogue/material_record.h"

#include <QCoro/QCoroTask>
#include <QObject>

class AccountSummary;
class BackendClient;
class CatalogueStore;
class Clipboard;
class DialogService;
class MessageBar;

// Opens the materials of one materials screen: asks the backend for a short-lived link
// bound to this device, copies it and shows it in a dialog. The client never opens or
// downloads the file itself. Lives as long as the screen; once it is deleted, answers
// still under way are dropped.
class MaterialAccess : public QObject
{
    Q_OBJECT
public:
    struct Dependencies
    {
        BackendClient &backend;
        const AccountSummary &account;
        CatalogueStore &catalogue;
        Clipboard &clipboard;
        MessageBar &messages;
        DialogService &dialogs;
    };

    explicit MaterialAccess(Dependencies dependencies, QObject *parent = nullptr);

    // Every outcome ends as a message or the link dialog; a refusal refreshes the material
    // list silently, since it usually means the entitlement changed.
    QCoro::Task<> openMaterial(MaterialRecord material);

    // Opens the catalogue's material with this id; an unknown id does nothing.
    Q_INVOKABLE void open(const QString &materialId);

private:
    Dependencies m_deps;
};
