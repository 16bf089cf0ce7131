// The typed values that cross between a web view's page and the module (the variant kinds of
// the page's script bridge): empty, 32-bit integers, booleans, doubles, strings and data trees.
#pragma once

#include <string>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"

enum PWVariantKind : uint16_t {
  kPWVtEmpty = 0,
  kPWVtI4 = 3,
  kPWVtR8 = 5,
  kPWVtBstr = 8,
  kPWVtDispatch = 9,  // a data tree
  kPWVtBool = 11,
  kPWVtUI4 = 19,
};

struct PWVariant {
  uint16_t vt = kPWVtEmpty;
  int32_t intVal = 0;  // kPWVtI4, kPWVtUI4 (as bits), kPWVtBool (0 or -1)
  double dblVal = 0;
  CKWStringW bstrVal;
  CKWComPtr<IKWData> dataVal;

  static PWVariant String(const std::u16string& s) {
    PWVariant v;
    v.vt = kPWVtBstr;
    v.bstrVal = CKWStringW(s);
    return v;
  }
  static PWVariant Int(int32_t i) {
    PWVariant v;
    v.vt = kPWVtI4;
    v.intVal = i;
    return v;
  }
  static PWVariant Bool(bool b) {
    PWVariant v;
    v.vt = kPWVtBool;
    v.intVal = b ? -1 : 0;
    return v;
  }
  static PWVariant Double(double d) {
    PWVariant v;
    v.vt = kPWVtR8;
    v.dblVal = d;
    return v;
  }
};
