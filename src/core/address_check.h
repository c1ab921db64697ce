#pragma once

#include <QUrl>

// Which schemes an address from outside may have.
enum class AllowedSchemes {
    HttpsOnly,   // fetches that carry credentials (signed keys in the address)
    HttpOrHttps, // media the video engine opens
};

// True when the address may be fetched or handed to the video engine: a valid URL with one
// of the allowed schemes and a host. Everything else — local files, bare paths, data:, and
// the engine's own protocols (edl://, av://, fd://, …) — is refused before anything opens it.
bool isAllowedAddress(const QUrl &address, AllowedSchemes schemes);
