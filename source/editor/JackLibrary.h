#pragma once

#include <jack/jack.h>

// The JACK client library, loaded when the standalone first looks for a JACK server. Loading it
// at run time keeps Borvane starting on machines without JACK installed.
struct JackLibrary
{
    // The loaded library, or null when libjack is missing or lacks a function we call.
    static const JackLibrary* get();

    decltype (&::jack_client_open) client_open = nullptr;
    decltype (&::jack_client_close) client_close = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_get_sample_rate) get_sample_rate = nullptr;
    decltype (&::jack_get_buffer_size) get_buffer_size = nullptr;
    decltype (&::jack_port_register) port_register = nullptr;
    decltype (&::jack_port_get_buffer) port_get_buffer = nullptr;
    decltype (&::jack_port_name) port_name = nullptr;
    decltype (&::jack_get_ports) get_ports = nullptr;
    decltype (&::jack_connect) connect = nullptr;
    decltype (&::jack_free) free = nullptr;
    decltype (&::jack_set_process_callback) set_process_callback = nullptr;
    decltype (&::jack_on_info_shutdown) on_info_shutdown = nullptr;
    decltype (&::jack_set_error_function) set_error_function = nullptr;
    decltype (&::jack_set_info_function) set_info_function = nullptr;
};
