// Windows test host, built as matlab.exe: loads a plug-in DLL as the host does and
// runs a call script through it (host_main.hpp).
//
//   matlab.exe MODULE.dll SCRIPT
//
// The module imports the host functions from matlab.exe; this executable exports
// them (MX_API is dllexport on the host side), so the loader binds them when the
// DLL is loaded.  Prints "tag 100: TEXT" and "tag 101: TEXT" from the module's string
// table, then the script's lines, in the same format as the Linux host (the console
// runtime ends each line with CR LF).

#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/host/host_main.hpp"

namespace {

HMODULE module_handle = nullptr;

bool load(const char* path) {
    module_handle = LoadLibraryA(path);
    if (module_handle == nullptr) {
        std::printf("cannot load %s: error %lu\n", path,
                    static_cast<unsigned long>(GetLastError()));
        return false;
    }
    return true;
}

// String-table entry id of the module; false when it has none.
bool string_entry(int id, std::string& text) {
    char buf[512];
    const int n = LoadStringA(module_handle, static_cast<UINT>(id), buf, sizeof buf);
    if (n <= 0) return false;
    text.assign(buf, static_cast<std::size_t>(n));
    return true;
}

// Both entries of the string table.
bool check_module() {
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
    return ok;
}

test_host::MexFunction entry() {
    // Through void*: FARPROC and the entry point's type are unrelated function types.
    return reinterpret_cast<test_host::MexFunction>(
        reinterpret_cast<void*>(GetProcAddress(module_handle, "mexFunction")));
}

// Tag 0 of a script is the interface-version tag, entry 100.
bool read_tag(int id, std::string& text) { return string_entry(id == 0 ? 100 : id, text); }

void unload() { FreeLibrary(module_handle); }

}  // namespace

int main(int argc, char** argv) {
    const test_host::Platform windows = {"MODULE.dll", load, check_module, entry, read_tag, unload};
    return test_host::host_main(argc, argv, windows);
}
