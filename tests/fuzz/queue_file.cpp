// Loading a progress queue file of any content: it is read as records or refused as
// corrupt, never crashes; the records read are saved back as the same records.
#include "fuzz_input.h"

#include "progress/progress_queue_file.h"
#include "progress/queue_storage_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StoredRecords records;
    try {
        records = ProgressQueueFile::decode(inputBytes(data, size));
    } catch (const CorruptQueueFileError &) {
        return 0;
    }
    const StoredRecords again = ProgressQueueFile::decode(ProgressQueueFile::encode(records));
    if (again.size() != records.size())
        qFatal("a saved queue did not load back");
    for (size_t i = 0; i < records.size(); ++i) {
        if (again[i]->encoded != records[i]->encoded)
            qFatal("a saved record changed on the way back");
    }
    return 0;
}
