// The one kind table of the framework: every element kind with its skin name, the interface id
// the factory makes it by, and its factory. A new kind is one entry here and one class.
#pragma once

#include <string>

#include "client/com/KWUnknown.h"
#include "client/pw/IPWElement.h"

struct PWKindEntry {
  DWORD kind;
  const char* skinName;      // the element name in skin parts
  const GUID* createdBy;     // the class id Util::PW::CreateObject makes it by (null: none)
  HRESULT (*create)(DWORD kind, REFIID riid, void** out);
};

// The table, and lookups in it (null when no entry matches).
const PWKindEntry* PWKindTable(size_t* count);
const PWKindEntry* PWFindKind(DWORD kind);
const PWKindEntry* PWFindKindBySkinName(const std::string& skinName);
const PWKindEntry* PWFindKindByClass(REFCLSID clsid);

// An element of a kind, queried for IPWFrame.
HRESULT PWCreateElementOfKind(DWORD kind, IPWFrame** out);

// The factory of a kind class T (a CPWElement), for the table.
template <class T>
HRESULT PWCreateKind(DWORD kind, REFIID riid, void** out) {
  return CKWObject<T>::CreateInstance(riid, out, kind);
}
