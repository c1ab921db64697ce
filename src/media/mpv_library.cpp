/*
 * Loads the mpv library at run time and hands out a table of its functions. functions looks the
 * file up in a cache under a lock and calls load on a miss; load opens the library and fills the
 * table symbol by symbol through resolveInto. A table is returned only when it is complete, so
 * callers check one pointer and not each function.
 */
#include "media/mpv_library.h"

#include "media/media_logging.h"

#include <QLibrary>
#include <QMutex>
#include <map>
#include <optional>

namespace {

template<typename Function>
bool resolveInto(QLibrary &library, const char *symbol, Function &slot)
{
    // The slot's own type drives the cast; nothing checks at run time that the symbol has that
    // signature.
    slot = reinterpret_cast<Function>(library.resolve(symbol));
    if (!slot)
        qCWarning(lcMpv) << library.fileName() << "lacks" << symbol;
    return slot != nullptr;
}

std::optional<MpvFunctions> load(const QString &file)
{
    QLibrary library(file);
    if (!library.load()) {
        qCWarning(lcMpv).noquote() << "the video engine library could not be loaded:" << library.errorString();
        return std::nullopt;
    }
    // The library stays loaded for the life of the process: QLibrary's destructor does not
    // unload it, and engines hold its functions.
    MpvFunctions api{};
    // The chain stops at the first missing symbol, so the log names that one even if more are
    // lacking. A name paired with the wrong slot would still compile.
    const bool complete = resolveInto(library, "mpv_create", api.create)
        && resolveInto(library, "mpv_initialize", api.initialize)
        && resolveInto(library, "mpv_terminate_destroy", api.terminateDestroy)
        && resolveInto(library, "mpv_set_option_string", api.setOptionString)
        && resolveInto(library, "mpv_request_log_messages", api.requestLogMessages)
        && resolveInto(library, "mpv_set_wakeup_callback", api.setWakeupCallback)
        && resolveInto(library, "mpv_observe_property", api.observeProperty)
        && resolveInto(library, "mpv_command_async", api.commandAsync)
        && resolveInto(library, "mpv_set_property_async", api.setPropertyAsync)
        && resolveInto(library, "mpv_get_property_string", api.getPropertyString)
        && resolveInto(library, "mpv_wait_event", api.waitEvent)
        && resolveInto(library, "mpv_free", api.free)
        && resolveInto(library, "mpv_error_string", api.errorString)
        && resolveInto(library, "mpv_render_context_create", api.renderContextCreate)
        && resolveInto(library, "mpv_render_context_set_update_callback", api.renderContextSetUpdateCallback)
        && resolveInto(library, "mpv_render_context_update", api.renderContextUpdate)
        && resolveInto(library, "mpv_render_context_render", api.renderContextRender)
        && resolveInto(library, "mpv_render_context_free", api.renderContextFree);
    if (!complete)
        return std::nullopt;
    return api;
}

} // namespace

const MpvFunctions *MpvLibrary::functions(const QString &file)
{
    static QMutex mutex;
    // Failures are kept too: a library missing now is not looked for again at every play.
    static std::map<QString, std::optional<MpvFunctions>> loaded;
    // Held during the load as well, so two engines opening at once load the file a single time.
    const QMutexLocker lock(&mutex);
    auto found = loaded.find(file);
    // Looked up first because the arguments of emplace are evaluated even for a known key, which
    // would load again.
    if (found == loaded.end())
        found = loaded.emplace(file, load(file)).first;
    // The pointer stays valid after the lock is released: a map does not move its elements on
    // insertion, and none is erased.
    return found->second ? &*found->second : nullptr;
}
