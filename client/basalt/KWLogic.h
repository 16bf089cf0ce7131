// The client's logic interface: the root of every logic object. Logic classes are built by
// wrapping: an outer object holds an inner one and forwards what it does not override; the
// inner object reaches the outermost wrapper again through GetOuter.
#pragma once

#include "client/com/KWUnknown.h"

struct IKWLogic : IUnknown {
  KW_DECLARE_IID("691DCB7C-B9E9-476B-963F-94A90E5624E5");
  // Remembers the object that wraps this one (null detaches). The outer owns the inner, so the
  // inner keeps the pointer without a reference; the outer detaches before it goes.
  virtual HRESULT AttachOuter(IUnknown* outer) = 0;
  // The outermost object (counted): the attached outer, or this object itself when none is
  // attached, so callers can always dispatch through the answer.
  virtual HRESULT GetOuter(IUnknown** out) = 0;

 protected:
  ~IKWLogic() = default;
};

// Creates the client's root logic object (CKWRootLogic) queried for riid. The platform core
// serves it under the class id KW_IID(IKWLogic).
HRESULT KWCreateRootLogic(REFIID riid, void** ppv);
