// The module as the client sees it: a library and its four exports, nothing else.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "client/com/KWUnknown.h"

// Writes the host's error line.
void HostFail(const std::string& message);

// Owns one dlopen handle from Load until Close or destruction. The four pointers are usable only
// after Load returned true, and only while the library stays loaded.
class CModuleLibrary {
 public:
  using CanUnloadNowFn = HRESULT (*)();
  using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
  using RegisterFn = HRESULT (*)();

  ~CModuleLibrary() { Close(); }

  bool Load(const std::string& path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      // dlerror reports the latest failure and clears it, so it is read once and kept; null gets a
      // fallback text.
      const char* why = dlerror();
      HostFail("cannot load the module " + path + ": " + (why ? why : "unknown error"));
      return false;
    }
    // Stops at the first missing export, so one error line is written. On false the library stays
    // open until Close or the destructor.
    return Resolve("DllCanUnloadNow", &canUnloadNow) && Resolve("DllGetClassObject", &getClassObject) &&
           Resolve("DllRegisterServer", &registerServer) && Resolve("DllUnregisterServer", &unregisterServer);
  }

  void Close() {
    // The null check lets the destructor follow an explicit Close without a second dlclose.
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }

  CanUnloadNowFn canUnloadNow = nullptr;
  GetClassObjectFn getClassObject = nullptr;
  RegisterFn registerServer = nullptr;
  RegisterFn unregisterServer = nullptr;

 private:
  template <class Fn>
  bool Resolve(const char* name, Fn* out) {
    void* sym = dlsym(handle_, name);
    if (!sym) {
      HostFail(std::string("the module does not export ") + name);
      return false;
    }
    *out = reinterpret_cast<Fn>(sym);
    return true;
  }

  void* handle_ = nullptr;
};


