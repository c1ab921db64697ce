#pragma once

#include "core/json.h"

#include <QString>
#include <algorithm>
#include <optional>

namespace server {

class Database;

// How a lesson allows pictures for one account: the mode ("local", "cloud" or "disabled"),
// the allowance and the units used (captures charged and not refunded).
struct CaptureQuota
{
    QString mode;
    int limit = 0;
    int used = 0;

    bool enabled() const { return mode != QStringLiteral("disabled"); }
    // No allowance at all while pictures are disabled.
    int remaining() const { return enabled() ? std::max(0, limit - used) : 0; }
};

// A capture the client asks to be charged for.
struct CaptureCharge
{
    QString requestId;
    qint64 lessonRef = 0;
    bool local = false;
    qint64 positionMs = 0;
    QString watermark; // drawn over a cloud picture; none for a local one
};

// What a request id was first used for, and the answer it got.
struct EarlierCapture
{
    QString lessonId;
    bool local = false;
    Json answer;
};

// One account's capture allowance ledger: every charge is a row of captures, keyed by the
// client's request id, that holds the answer it got; a unit is used while its row is charged.
class CaptureLedger
{
public:
    CaptureLedger(Database &database, qint64 accountRef)
        : m_database(database), m_accountRef(accountRef)
    {
    }

    CaptureQuota quotaOf(qint64 lessonRef);

    // The first use of requestId by this account, if there was one.
    std::optional<EarlierCapture> earlier(const QString &requestId);

    // In one transaction: checks that a unit is left, charges it and records the capture
    // (a cloud one as a pending job) with its answer. Gives that answer, or the refusal
    // CAPTURE_QUOTA_EXHAUSTED with nothing charged.
    Json charge(const CaptureCharge &charge, qint64 nowMs);

private:
    Database &m_database;
    const qint64 m_accountRef;
};

} // namespace server
