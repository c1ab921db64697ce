#pragma once

#include <QString>

#include <mpv/client.h>
#include <mpv/render.h>

// The libmpv functions the engine calls. The client does not link libmpv: it loads the
// library when the first engine opens a source, so that a start that never plays maps
// neither mpv nor the codec libraries it pulls in (most of the start-up time they cost).
struct MpvFunctions
{
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminateDestroy;
    decltype(&::mpv_set_option_string) setOptionString;
    decltype(&::mpv_request_log_messages) requestLogMessages;
    decltype(&::mpv_set_wakeup_callback) setWakeupCallback;
    decltype(&::mpv_observe_property) observeProperty;
    decltype(&::mpv_command_async) commandAsync;
    decltype(&::mpv_set_property_async) setPropertyAsync;
    decltype(&::mpv_get_property_string) getPropertyString;
    decltype(&::mpv_wait_event) waitEvent;
    decltype(&::mpv_free) free;
    decltype(&::mpv_error_string) errorString;
    decltype(&::mpv_render_context_create) renderContextCreate;
    decltype(&::mpv_render_context_set_update_callback) renderContextSetUpdateCallback;
    decltype(&::mpv_render_context_update) renderContextUpdate;
    decltype(&::mpv_render_context_render) renderContextRender;
    decltype(&::mpv_render_context_free) renderContextFree;
};

namespace MpvLibrary {

// The functions of the library `file`, loaded once per process and kept loaded; null when the
// library cannot be loaded or lacks one of them (the reason is logged). Thread-safe.
const MpvFunctions *functions(const QString &file);

} // namespace MpvLibrary
