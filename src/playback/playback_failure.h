#pragma once

#include <QLatin1StringView>
#include <QString>

// The codes a classified playback failure ends with, in full-width parentheses. Callers test
// for a code by looking for its name in the message.
namespace PlaybackFailureCode {
inline constexpr QLatin1StringView urlRejected{"PLAYBACK_URL_REJECTED"};
inline constexpr QLatin1StringView timeout{"PLAYBACK_TIMEOUT"};
inline constexpr QLatin1StringView notFound{"PLAYBACK_NOT_FOUND"};
inline constexpr QLatin1StringView tls{"PLAYBACK_TLS"};
inline constexpr QLatin1StringView service{"PLAYBACK_SERVICE"};
inline constexpr QLatin1StringView network{"PLAYBACK_NETWORK"};
inline constexpr QLatin1StringView format{"PLAYBACK_FORMAT"};
inline constexpr QLatin1StringView drmUnavailable{"PLAYBACK_DRM_UNAVAILABLE"};
inline constexpr QLatin1StringView unknown{"PLAYBACK_UNKNOWN"};
} // namespace PlaybackFailureCode

// Turns any engine, network or player failure text into the fixed Chinese message the student
// may see. Media addresses are removed first, so nothing of an address reaches the message; a
// text that already names a code (a message classified before) keeps that code with its
// canonical wording.
QString classifyPlaybackFailure(const QString &failure);

// True when the failure is worth one automatic retry with a fresh authorisation: refused or
// expired addresses, time-outs, server errors and network failures.
bool isRetryablePlaybackFailure(const QString &failure);

// True when the classified message carries the code.
bool hasPlaybackFailureCode(const QString &message, QLatin1StringView code);

// The code of the failure's classified message ("PLAYBACK_TIMEOUT"): what the log may name,
// where the raw text could carry a signed address.
QLatin1StringView playbackFailureCode(const QString &failure);
