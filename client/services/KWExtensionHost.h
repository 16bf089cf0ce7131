// The client's side of its extension points: it asks a module's extension object once per point
// for the delegate, keeps what it got, and calls the delegates as its menus, buttons, chat
// windows and main panel would.
#pragma once

#include <map>

#include "client/basalt/KWCore.h"
#include "client/services/IKWChatExtensions.h"

class CKWExtensionHost {
 public:
  // Asks `extension` for the delegate of every point it knows; the points answered are kept.
  explicit CKWExtensionHost(IKWExtension* extension);
  CKWExtensionHost(const CKWExtensionHost&) = delete;
  CKWExtensionHost& operator=(const CKWExtensionHost&) = delete;

  bool Has(REFGUID point) const { return delegates_.count(point) != 0; }
  // The delegate kept for the point, queried for I; null when there is none.
  template <class I>
  CKWComPtr<I> Delegate(REFGUID point) const {
    auto it = delegates_.find(point);
    return it == delegates_.end() ? CKWComPtr<I>() : it->second.As<I>();
  }
  // A menu entry's data (null: not shown) and the handler's result.
  HRESULT QueryItem(REFGUID point, IKWData* context, CKWComPtr<IKWData>& entry) const;
  // The user chose the entry (phase 0).
  HRESULT Invoke(REFGUID point, IKWData* chosen, IKWData* context, DWORD phase = 0) const;
  HRESULT QueryItemEx(REFGUID point, IKWData* context) const;
  void ReleaseAll() { delegates_.clear(); }

 private:
  struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const;
  };
  std::map<GUID, CKWComPtr<IUnknown>, GuidLess> delegates_;
};
