// The module as a client loads it: dlopen and the four exports, over the fixture a test needs.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "client/com/KWUnknown.h"

// A test on this fixture has to release the objects it got from the module before TearDown unloads
// their code.
template <class Fixture>
class LoadedModuleFixture : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    // RTLD_NOW makes an unresolved symbol fail here and not at a later call. RTLD_LOCAL keeps the
    // module's symbols out of the global scope, so the exports are looked up through the handle.
    handle_ = dlopen(TROVARY_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, handle_) << dlerror();
    canUnloadNow_ = reinterpret_cast<HRESULT (*)()>(dlsym(handle_, "DllCanUnloadNow"));
    getClassObject_ =
        reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(dlsym(handle_, "DllGetClassObject"));
    registerServer_ = reinterpret_cast<HRESULT (*)()>(dlsym(handle_, "DllRegisterServer"));
    unregisterServer_ = reinterpret_cast<HRESULT (*)()>(dlsym(handle_, "DllUnregisterServer"));
    ASSERT_NE(nullptr, canUnloadNow_);
    ASSERT_NE(nullptr, getClassObject_);
    ASSERT_NE(nullptr, registerServer_);
    ASSERT_NE(nullptr, unregisterServer_);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when the handle may still be null.
    if (handle_) dlclose(handle_);
    Fixture::TearDown();
  }

  void* handle_ = nullptr;
  HRESULT (*canUnloadNow_)() = nullptr;
  HRESULT (*getClassObject_)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT (*registerServer_)() = nullptr;
  HRESULT (*unregisterServer_)() = nullptr;
};
