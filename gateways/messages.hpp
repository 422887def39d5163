#pragma once
// The fixed messages of the modules kolvar and wkolvar, one table per module, for
// every front end that refuses a call in the modules' words (the gateways, the
// Python package).  Each message begins with the module's function name.  No host
// header here: the table is plain constant text.

namespace kolvar_gateway {

// The messages of one module, in the order of the checks that give them; g and
// g_short only for the weighted module (nullptr for the unweighted one).
struct Messages {
    const char* no_input;   // no argument
    const char* no_output;  // no result asked for
    const char* x;          // x is no real double vector
    const char* too_long;   // x has more elements than the drivers count (2^31 - 1)
    const char* g;          // g is no real double vector
    const char* g_short;    // g has fewer elements than x
    const char* tolerance;  // TOL is no real double scalar
    const char* no_memory;  // the working arrays cannot be had
};

constexpr Messages kolvar_messages = {
    "kolvar requires at least one input argument.",
    "kolvar requires at least one output argument.",
    "kolvar needs a real vector as input.",
    "kolvar: x has more than 2147483647 elements.",
    nullptr,
    nullptr,
    "kolvar: tolerance must be a scalar (kolvar(x, TOL)).",
    "kolvar: not enough memory for the working arrays.",
};

constexpr Messages wkolvar_messages = {
    "wkolvar requires at least one input argument.",
    "wkolvar requires at least one output argument.",
    "wkolvar needs a real vector x as input.",
    "wkolvar: x has more than 2147483647 elements.",
    "wkolvar needs a real vector g as input.",
    "wkolvar: g must have at least as many elements as x.",
    "wkolvar: tolerance must be a scalar (wkolvar(x, g, TOL)).",
    "wkolvar: not enough memory for the working arrays.",
};

}  // namespace kolvar_gateway
