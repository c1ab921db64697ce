// The media front's Range header parser: the first 8 bytes give the file size, the rest is
// the header. A partial answer always lies inside the file.
#include "fuzz_input.h"

#include "server/media/byte_range.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(qint64))
        return 0;
    qint64 fileSize = 0;
    std::memcpy(&fileSize, data, sizeof fileSize);
    // Files have a size from 0 up to what a 64-bit offset holds.
    fileSize = fileSize < 0 ? -(fileSize + 1) : fileSize;
    const QByteArray header = inputBytes(data + sizeof fileSize, size - sizeof fileSize);
    const server::ByteRange range = server::ByteRange::fromHeader(header, fileSize);
    if (range.kind == server::ByteRange::Kind::Partial
        && !(range.first >= 0 && range.first <= range.last && range.last < fileSize
             && range.length() > 0))
        qFatal("a partial range outside the file");
    return 0;
}
