// The window-local event centre: logic objects of one collection window subscribe under the
// window's handle and receive the numbered events fired under it, in subscription order. One
// instance per module context, made on first use and destroyed with the context. UI thread only.
#pragma once

#include <map>
#include <vector>

#include "items/base/IKWEventHandler.h"

class CKWEventCenter {
 public:
  static CKWEventCenter* GetInstance();
  // Destroys the instance now and releases every handler; the next GetInstance makes a new one.
  static void Reset();

  // Appends the handler (a reference is taken); a handler subscribed twice is called twice.
  HRESULT Subscribe(DWORD key, IKWEventHandler* handler);
  // Drops the key with its handlers; nothing for an unknown key.
  HRESULT RemoveKey(DWORD key);
  // Calls every handler of the key as the list stood when the fire began; handlers may
  // subscribe, fire or remove the key meanwhile.
  HRESULT Fire(DWORD key, DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data);

  size_t HandlerCount(DWORD key) const;

 private:
  friend class CKWModuleContext;
  CKWEventCenter() = default;
  std::map<DWORD, std::vector<CKWComPtr<IKWEventHandler>>> handlers_;
};
