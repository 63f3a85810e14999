/*
 * Loads libjack at run time and fills a table of function pointers, which the rest of the code
 * calls instead of linking to the library. The first JackLibrary::get() does the loading, and
 * later calls return the same result. The table is either complete or empty, so callers test one
 * pointer for null and may then use every entry.
 */
#include "editor/JackLibrary.h"

#include <dlfcn.h>

namespace
{
template <typename Fn>
bool resolve (void* handle, const char* name, Fn& fn)
{
    // Fn is deduced from the table's field, so the cast takes its signature from the JACK header.
    fn = reinterpret_cast<Fn> (dlsym (handle, name));
    return fn != nullptr;
}

JackLibrary load()
{
    JackLibrary lib;
    // RTLD_NOW makes unresolved symbols fail here rather than in a later call, and RTLD_LOCAL
    // keeps the library's symbols out of global lookup.
    void* handle = dlopen ("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return lib;

    const bool complete = resolve (handle, "jack_client_open", lib.client_open)
        && resolve (handle, "jack_client_close", lib.client_close)
        && resolve (handle, "jack_activate", lib.activate)
        && resolve (handle, "jack_deactivate", lib.deactivate)
        && resolve (handle, "jack_get_sample_rate", lib.get_sample_rate)
        && resolve (handle, "jack_get_buffer_size", lib.get_buffer_size)
        && resolve (handle, "jack_port_register", lib.port_register)
        && resolve (handle, "jack_port_get_buffer", lib.port_get_buffer)
        && resolve (handle, "jack_port_name", lib.port_name)
        && resolve (handle, "jack_get_ports", lib.get_ports)
        && resolve (handle, "jack_connect", lib.connect)
        && resolve (handle, "jack_free", lib.free)
        && resolve (handle, "jack_set_process_callback", lib.set_process_callback)
        && resolve (handle, "jack_on_info_shutdown", lib.on_info_shutdown)
        && resolve (handle, "jack_set_error_function", lib.set_error_function)
        && resolve (handle, "jack_set_info_function", lib.set_info_function);
    if (! complete)
    {
        dlclose (handle);
        // A fresh table is returned because lib may already hold pointers into the library just
        // closed. Its null client_open is what get() tests.
        return {};
    }
    // The library prints every failed connection attempt; the retries would fill the terminal.
    lib.set_error_function ([] (const char*) {});
    lib.set_info_function ([] (const char*) {});
    return lib;
}
} // namespace

const JackLibrary* JackLibrary::get()
{
    // Kept for the life of the process: clients of it may outlive any one owner.
    static const JackLibrary lib = load();
    // A failed load is remembered too: installing JACK while the program runs has no effect until
    // it is restarted.
    return lib.client_open != nullptr ? &lib : nullptr;
}
