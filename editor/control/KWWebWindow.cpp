/*
 * Makes a web view through the framework's factory, sets it to fill and adds it to the host, which
 * must not be null.
 */
#include "editor/control/KWWebWindow.h"

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWFramework.h"

CKWComPtr<IPWFrame> KWCreateWebWindow(IPWFrame* host, const char16_t* name) {
  CKWComPtr<IPWFrame> web;
  if (FAILED(Util::PW::CreateObject(KW_IID(IPWWebView), &web)) || !web) return nullptr;
  web->OnCreate(nullptr, nullptr);
  web->SetName(name);
  web->SetAnchor(u"fill");
  host->AddChild(web);
  return web;
}
