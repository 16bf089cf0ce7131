#include "client/basalt/KWStringTable.h"
#include "client/pw/PWFramework.h"
#include "core/base/KWResources.h"
#include "items/base/KWControlHelpers.h"
#include "window/profile/KWProfileLogicWrapper.h"

CKWComPtr<IPWFrame> KWMakeProfileDeleteButton(IPWFrame* ctrl) {
  CKWComPtr<IPWFrame> area;
  if (!ctrl || !FindChildFrame(CKWComPtr<IPWFrame>(ctrl).As<IPWElement>(), u"ProfileExtArea", &area) || !area)
    return nullptr;
  CKWComPtr<IPWFrame> button;
  if (FAILED(Util::PW::CreateObject(KW_IID(IPWButton), KW_IID(IPWFrame), reinterpret_cast<void**>(&button))) ||
      !button)
    return nullptr;
  button->OnCreate(nullptr, nullptr);
  button->SetName(u"CollectionBtn");
  area->AddChild(button);
  button->SetAnchor(u"right|top");
  button->SetSize(26, 22);
  button->SetMargins({13, 0, 0, 0});
  button->SetText(KWLoadString(u"Trovary_Del", GetPlatformModuleName().c_str()).c_str());
  CKWStringW texture = GetMiscResPath();
  texture.str() += u"Trovary\\DelBtn.png";
  button->SetBackground(texture.c_str());
  return button;
}
