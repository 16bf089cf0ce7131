// The kind table: the one place an element kind is named.
#include "client/pw/PWKinds.h"

#include "client/pw/IPWExtensionBar.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/PWButton.h"
#include "client/pw/PWComboBox.h"
#include "client/pw/PWEdit.h"
#include "client/pw/PWExtensionBar.h"
#include "client/pw/PWImage.h"
#include "client/pw/PWPanel.h"
#include "client/pw/PWPlainElement.h"
#include "client/pw/PWPopupList.h"
#include "client/pw/PWProgress.h"
#include "client/pw/PWRichEdit.h"
#include "client/pw/PWScrollBar.h"
#include "client/pw/PWScrollView.h"
#include "client/pw/PWSelectGroup.h"
#include "client/pw/PWStatic.h"
#include "client/pw/PWTreeCtrl.h"
#include "client/pw/PWWebView.h"
#include "client/pw/PWWindow.h"

namespace {
// Ties each element kind to its skin name, its class id and the factory that makes it. The lookups
// scan the rows in order and return the first match, so a second row with the same kind, name or
// id would never be found. They hand out pointers into this constant array, which stay valid while
// the program runs and must not be freed. Three rows share CPWPlainElement, and the kind number
// given to the factory is what tells their elements apart.
const PWKindEntry kKinds[] = {
    {kPWKindElement, "element", &KW_IID(IPWElement), &PWCreateKind<CPWPlainElement>},
    {kPWKindFrame, "frame", &KW_IID(IPWFrame), &PWCreateKind<CPWPlainElement>},
    {kPWKindListItem, "listitem", nullptr, &PWCreateKind<CPWPlainElement>},
    {kPWKindWindow, "window", &KW_IID(IPWWindow), &PWCreateKind<CPWWindow>},
    {kPWKindPanel, "panel", &KW_IID(IPWPanel), &PWCreateKind<CPWPanel>},
    {kPWKindStatic, "static", &KW_IID(IPWStatic), &PWCreateKind<CPWStatic>},
    {kPWKindImage, "image", &KW_IID(IPWImage), &PWCreateKind<CPWImage>},
    {kPWKindButton, "button", &KW_IID(IPWButton), &PWCreateKind<CPWButton>},
    {kPWKindProgress, "progress", &KW_IID(IPWProgress), &PWCreateKind<CPWProgress>},
    {kPWKindEdit, "edit", &KW_IID(IPWEdit), &PWCreateKind<CPWEdit>},
    {kPWKindRichEdit, "richedit", &KW_IID(IPWRichEdit), &PWCreateKind<CPWRichEdit>},
    {kPWKindScrollView, "scrollview", &KW_IID(IPWScrollView), &PWCreateKind<CPWScrollView>},
    {kPWKindScrollBar, "scrollbar", &KW_IID(IPWScrollBar), &PWCreateKind<CPWScrollBar>},
    {kPWKindSelectGroup, "selectgroup", &KW_IID(IPWSelectGroup), &PWCreateKind<CPWSelectGroup>},
    {kPWKindPopupList, "popuplist", &KW_IID(IPWPopupList), &PWCreateKind<CPWPopupList>},
    {kPWKindTree, "tree", &KW_IID(IPWTreeCtrl), &PWCreateKind<CPWTreeCtrl>},
    {kPWKindWebView, "webview", &KW_IID(IPWWebView), &PWCreateKind<CPWWebView>},
    {kPWKindComboBox, "combobox", &KW_IID(IPWComboBox), &PWCreateKind<CPWComboBox>},
    {kPWKindExtensionBar, "extensionbar", &KW_IID(IPWExtensionBar), &PWCreateKind<CPWExtensionBar>},
};
}  // namespace

const PWKindEntry* PWKindTable(size_t* count) {
  if (count) *count = std::size(kKinds);
  return kKinds;
}
const PWKindEntry* PWFindKind(DWORD kind) {
  for (const PWKindEntry& e : kKinds)
    if (e.kind == kind) return &e;
  return nullptr;
}
// The match is exact, case included: "button" finds its row, "Button" gives null.
const PWKindEntry* PWFindKindBySkinName(const std::string& skinName) {
  for (const PWKindEntry& e : kKinds)
    if (skinName == e.skinName) return &e;
  return nullptr;
}
const PWKindEntry* PWFindKindByClass(REFCLSID clsid) {
  // The null test comes before the dereference: "listitem" has no class id, so it can be found by
  // kind or skin name but not here.
  for (const PWKindEntry& e : kKinds)
    if (e.createdBy && *e.createdBy == clsid) return &e;
  return nullptr;
}

HRESULT PWCreateElementOfKind(DWORD kind, IPWFrame** out) {
  const PWKindEntry* e = PWFindKind(kind);
  // An unknown kind leaves *out untouched, so the caller must look at the result before using it.
  if (!e) return E_INVALIDARG;
  // The kind goes along because the class alone does not fix it: "frame" and "listitem" run the
  // same factory.
  return e->create(kind, KW_IID(IPWFrame), reinterpret_cast<void**>(out));
}
