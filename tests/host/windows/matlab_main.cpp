// Windows test host, built as matlab.exe: loads a plug-in DLL as the host does and
// runs a call script through it.
//
//   matlab.exe MODULE.dll SCRIPT
//
// The module imports the host functions from matlab.exe; this executable exports
// them (MX_API is dllexport on the host side), so the loader binds them when the
// DLL is loaded.  Prints "tag 100: TEXT" and "tag 101: TEXT" from the module's string
// table, then the script's lines, in the same format as the Linux host (the console
// runtime ends each line with CR LF).  Exit status 0 when every expectation of the
// script held.

#include <windows.h>

#include <cstdio>
#include <string>

#include "estimator/drivers.hpp"
#include "tests/host/array_model.hpp"
#include "tests/host/call_script.hpp"

namespace {

HMODULE module_handle = nullptr;

// String-table entry id of the module; false when it has none.
bool string_entry(int id, std::string& text) {
    char buf[512];
    const int n = LoadStringA(module_handle, static_cast<UINT>(id), buf, sizeof buf);
    if (n <= 0) return false;
    text.assign(buf, static_cast<std::size_t>(n));
    return true;
}

// Tag 0 of a script is the interface-version tag, entry 100.
bool read_tag(int id, std::string& text) { return string_entry(id == 0 ? 100 : id, text); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODULE.dll SCRIPT\n", argv[0]);
        return 2;
    }
    module_handle = LoadLibraryA(argv[1]);
    if (module_handle == nullptr) {
        std::printf("cannot load %s: error %lu\n", argv[1],
                    static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    bool ok = true;
    for (int id : {100, 101}) {
        std::string text;
        if (string_entry(id, text)) {
            std::printf("tag %d: %s\n", id, text.c_str());
        } else {
            std::printf("tag %d: (no such string) -> FAIL\n", id);
            ok = false;
        }
    }

    test_host::ScriptHost host;
    // Through void*: FARPROC and the entry point's type are unrelated function types.
    host.entry = reinterpret_cast<test_host::MexFunction>(
        reinterpret_cast<void*>(GetProcAddress(module_handle, "mexFunction")));
    if (host.entry == nullptr) {
        std::printf("module exports no mexFunction -> FAIL\n");
        return 1;
    }
    host.tag = read_tag;
    host.unweighted = kolvar;
    host.weighted = wkolvar;
    ok = test_host::run_call_script(argv[2], host, stdout) && ok;
    std::fflush(stdout);
    FreeLibrary(module_handle);
    return ok ? 0 : 1;
}
