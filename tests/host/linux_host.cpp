// Linux test host: loads a shared-object module as a host does and runs a call
// script through it (host_main.hpp).
//
//   kolvar_test_host MODULE.mexa64 SCRIPT
//
// The module leaves the host functions undefined; this executable exports them
// (it is linked with -rdynamic), so the dynamic linker binds them when the module is
// opened with RTLD_NOW.  Prints "tag: TEXT" from the module's mexVersion, then the
// script's lines.

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "tests/host/host_main.hpp"

namespace {

using VersionFunction = const char* (*)();

void* module = nullptr;
std::string module_tag;
bool module_has_tag = false;

bool load(const char* path) {
    module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::printf("cannot load %s: %s\n", path, dlerror());
        return false;
    }
    return true;
}

bool check_module() {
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

    // expect=driver compares the module with this host's drivers, which would prove
    // nothing if the module ran them: they must stay out of the host's dynamic symbol
    // table, where a reference of the module could bind to them.  Found by address,
    // so that no name can go stale; that the module references no driver and exports
    // nothing but its entry points is checked on its file (check_module_symbols.cmake).
    const struct {
        const char* name;
        void* address;
    } drivers[] = {{"kolvar", reinterpret_cast<void*>(&kolvar)},
                   {"wkolvar", reinterpret_cast<void*>(&wkolvar)}};
    for (const auto& d : drivers) {
        Dl_info info;
        if (dladdr(d.address, &info) == 0) {
            std::printf("the host's driver %s lies in no loaded object -> FAIL\n", d.name);
            ok = false;
        } else if (info.dli_saddr == d.address) {
            std::printf("the host's driver %s is exported as %s -> FAIL\n", d.name,
                        info.dli_sname != nullptr ? info.dli_sname : "(no name)");
            ok = false;
        }
    }
    return ok;
}

test_host::MexFunction entry() {
    return reinterpret_cast<test_host::MexFunction>(dlsym(module, "mexFunction"));
}

bool read_tag(int id, std::string& text) {
    if (id != 0 || !module_has_tag) return false;
    text = module_tag;
    return true;
}

void unload() { dlclose(module); }

}  // namespace

int main(int argc, char** argv) {
    const test_host::Platform linux_platform = {"MODULE.mexa64", load,     check_module,
                                                entry,           read_tag, unload};
    return test_host::host_main(argc, argv, linux_platform);
}
