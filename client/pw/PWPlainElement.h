// The plain element kinds (element, frame, menu list item): the core and nothing more.
#pragma once

#include "client/pw/PWElementImpl.h"

class CPWPlainElement : public CPWElement {
 public:
  explicit CPWPlainElement(DWORD kind) : CPWElement(kind) {}
};
