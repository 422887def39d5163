// Linux test host: loads a shared-object module as a host does and runs a call
// script through it.
//
//   kolvar_test_host MODULE.mexa64 SCRIPT
//
// The module leaves the host functions undefined; this executable exports them
// (it is linked with -rdynamic), so the dynamic linker binds them when the module is
// opened with RTLD_NOW.  Prints "tag: TEXT" from the module's mexVersion, then the
// script's lines.  Exit status 0 when every expectation of the script held.

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "estimator/drivers.hpp"
#include "tests/host/array_model.hpp"
#include "tests/host/call_script.hpp"

namespace {

using VersionFunction = const char* (*)();

std::string module_tag;
bool module_has_tag = false;

bool read_tag(int id, std::string& text) {
    if (id != 0 || !module_has_tag) return false;
    text = module_tag;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODULE.mexa64 SCRIPT\n", argv[0]);
        return 2;
    }
    void* const module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::printf("cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    bool ok = true;

    // The tag: the same constant text, at the same address, on every call.
    const auto version = reinterpret_cast<VersionFunction>(dlsym(module, "mexVersion"));
    if (version == nullptr) {
        std::printf("tag: (module exports no mexVersion)\n");
        ok = false;
    } else {
        const char* const first = version();
        const char* const second = version();
        module_has_tag = first != nullptr;
        module_tag = first != nullptr ? first : "";
        std::printf("tag: %s\n", first != nullptr ? first : "(null)");
        if (first != second) {
            std::printf("mexVersion returned different pointers on two calls -> FAIL\n");
            ok = false;
        }
    }

    // The module must carry its own estimator: this host's copy stays hidden, so the
    // module can neither bind to it nor export its own.
    for (const char* name : {"_Z6kolvarPKdidPd", "_Z7wkolvarPKdS0_idPd"}) {
        if (dlsym(RTLD_DEFAULT, name) != nullptr || dlsym(module, name) != nullptr) {
            std::printf("driver symbol %s is visible across the module boundary -> FAIL\n", name);
            ok = false;
        }
    }

    test_host::ScriptHost host;
    host.entry = reinterpret_cast<test_host::MexFunction>(dlsym(module, "mexFunction"));
    if (host.entry == nullptr) {
        std::printf("module exports no mexFunction -> FAIL\n");
        return 1;
    }
    host.tag = read_tag;
    host.unweighted = kolvar;
    host.weighted = wkolvar;
    ok = test_host::run_call_script(argv[2], host, stdout) && ok;
    std::fflush(stdout);
    dlclose(module);
    return ok ? 0 : 1;
}
