#pragma once
// The main program shared by the Linux and the Windows test host: loads the module
// named on the command line, checks what the platform's loader exposes of it, and
// runs a call script through its entry point.
//
//   HOST MODULE SCRIPT
//
// Prints the platform's lines about the module (its tags, "-> FAIL" where one is
// wrong), then the script's lines.  Exit status 0 when every check and every
// expectation of the script held, 1 otherwise, 2 for a bad command line.

#include <cstdio>
#include <string>

#include "estimator/drivers.hpp"
#include "tests/host/array_model.hpp"
#include "tests/host/call_script.hpp"

namespace test_host {

// What a platform supplies: how it loads a module and finds its entry point, and
// what it checks of a loaded module.
struct Platform {
    const char* module_kind;  // for the usage line: "MODULE.mexa64", "MODULE.dll"
    // Loads the module; false, with the reason printed, when it cannot.
    bool (*load)(const char* path);
    // Prints the checks of the loaded module (tags, symbols); false when one failed.
    bool (*check_module)();
    // The module's exported mexFunction, or null.
    MexFunction (*entry)();
    // Reads the tag with this id for the script's tag statements (see call_script.hpp).
    bool (*tag)(int id, std::string& text);
    void (*unload)();
};

inline int host_main(int argc, char** argv, const Platform& p) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s %s SCRIPT\n", argv[0], p.module_kind);
        return 2;
    }
    if (!p.load(argv[1])) return 1;
    bool ok = p.check_module();

    ScriptHost host;
    host.entry = p.entry();
    if (host.entry == nullptr) {
        std::printf("module exports no mexFunction -> FAIL\n");
        return 1;
    }
    host.tag = p.tag;
    host.unweighted = kolvar;
    host.weighted = wkolvar;
    ok = run_call_script(argv[2], host, stdout) && ok;
    std::fflush(stdout);
    p.unload();
    return ok ? 0 : 1;
}

}  // namespace test_host
