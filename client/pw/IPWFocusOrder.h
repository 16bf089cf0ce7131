// A frame that keeps its own keyboard order (a tab group) answers through this callback where Tab
// goes inside it: the element it reaches first, then the one after it; the frame's other elements
// follow in tree order. E_FAIL for a frame or selector the callback does not know.
#pragma once

#include "client/pw/IPWElement.h"

struct IPWFocusOrder : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50A01");
  virtual HRESULT GetFirstFocus(IPWFrame* frame, DWORD selector, IPWElement** element) = 0;
  virtual HRESULT GetNextFocus(IPWFrame* frame, DWORD selector, IPWElement** element) = 0;

 protected:
  ~IPWFocusOrder() = default;
};
