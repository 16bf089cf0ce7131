/*
 * Creates and places the pieces of a card view, first the panel with its text line, then the web
 * card on that same panel.
 */
#include "items/link_view/KWCardViewParts.h"

HRESULT BuildViewLinePanel(IPWFrame* view, const char16_t* part, CKWComPtr<IPWFrame>& panel,
                           CKWComPtr<IPWStatic>& line) {
  CKWComPtr<IPWPanel> made;
  if (!view || !CreatePanelObject(&made) || !made) return E_FAIL;
  CKWComPtr<IPWFrame> frame = made.As<IPWFrame>();
  frame->OnCreate(nullptr, nullptr);
  view->AddChild(frame);
  frame->SetAnchor(u"fill");
  frame->SetAutoLayout(TRUE);
  // Handed out before the line is made, so after a later E_FAIL the caller may already hold a
  // panel that is a child of the view.
  panel = frame;
  CKWStringW reference = GetXtmlPathPrefix();
  reference.str() += u"Misc\\Trovary.xml|";
  reference.str() += part;
  CreateStaticByXtml(reference.c_str(), &line, frame.As<IPWElement>(), nullptr);
  if (!line) return E_FAIL;
  CKWComPtr<IPWFrame> lineFrame = line.As<IPWFrame>();
  // The name lets others find the line, as the link logic does with UrlStatic.
  lineFrame->SetName(part);
  lineFrame->SetMargins(PWRect{19, 12, 15, 1});
  return S_OK;
}

HRESULT CreateWebCardOn(IPWFrame* panel, CKWComPtr<IKWWebCard>& card) {
  CKWComPtr<IKWWebCard> made;
  if (!panel || FAILED(Util::PW::CreateObject(KW_IID(IKWWebCard), &made)) || !made) return E_FAIL;
  panel->AddChild(made);
  made->OnCreate(nullptr, nullptr);
  made->SetAnchor(u"TOPLEFT");
  made->SetMargins(PWRect{15, 4, 15, 1});
  card = made;
  return S_OK;
}
