// The HTTPS answer reader on any bytes, fed in pieces whose sizes the input chooses: the
// first byte is the piece size. Whatever comes, the reader stays within its caps and never
// reads an answer without a status as done.
#include "fuzz_input.h"

#include "backend/http_response_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = qsizetype(data[0]) + 1;
    const QByteArray bytes = inputBytes(data + 1, size - 1);
    HttpResponseReader reader;
    for (qsizetype at = 0; at < bytes.size() && !reader.isFinished(); at += piece)
        reader.feed(bytes.mid(at, piece));
    // A close in the middle of a head or of a framed body leaves the answer unfinished,
    // which the transport reports as a lost connection; only a body framed by the close
    // ends there.
    if (!reader.isFinished())
        reader.finishAtClose();
    if (reader.body().size() > HttpResponseReader::maxBodyBytes)
        qFatal("a body over the cap was kept");
    if (reader.state() == HttpResponseReader::State::Done && !reader.hasStatus())
        qFatal("an answer without a status was read as done");
    return 0;
}
