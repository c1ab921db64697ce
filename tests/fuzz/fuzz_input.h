#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// The entry point every fuzz target defines. libFuzzer calls it with generated inputs;
// the replay driver (replay_main.cpp) calls it with the files of a corpus.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// The input as bytes, without a copy; valid during the call only.
inline QByteArray inputBytes(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Splits an input at its first NUL byte: several texts out of one input, so that the
// fuzzer can vary each on its own. The rest is empty when there is no NUL.
struct SplitInput
{
    QByteArray first;
    QByteArray rest;
};

inline SplitInput splitAtNul(const QByteArray &bytes)
{
    const qsizetype at = bytes.indexOf('\0');
    if (at < 0)
        return {bytes, {}};
    return {bytes.left(at), bytes.mid(at + 1)};
}
