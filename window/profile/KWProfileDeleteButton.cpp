/*
 * Builds the picture button that deletes the shown item and puts it under the given area. It comes
 * back without a click handler, which the calling profile logic attaches; null means no area or no
 * button.
 */
#include "client/basalt/KWStringTable.h"
#include "client/pw/PWFramework.h"
#include "core/base/KWResources.h"
#include "items/base/KWControlHelpers.h"
#include "window/profile/KWCollectProfileLogic.h"

CKWComPtr<IPWFrame> KWMakeProfileDeleteButton(IPWFrame* area) {
  if (!area) return nullptr;
  CKWComPtr<IPWFrame> button;
  if (FAILED(Util::PW::CreateObject(KW_IID(IPWButton), KW_IID(IPWFrame), reinterpret_cast<void**>(&button))) ||
      !button)
    return nullptr;
  button->OnCreate(nullptr, nullptr);
  button->SetName(u"CollectionBtn");
  area->AddChild(button);
  // Centred on the header line at the right end of the bar.
  button->SetAnchor(u"right|vcenter");
  button->SetSize(26, 22);
  button->SetMargins({13, 0, 0, 0});
  const CKWStringW tip = KWLoadString(u"Trovary_Del", GetPlatformModuleName().c_str());
  button->SetText(tip.c_str());
  // Without an attribute tree the button is still returned, with its text but no tooltip.
  CKWComPtr<IKWData> attributes;
  if (SUCCEEDED(Util::Data::CreateKWData(&attributes)) && attributes) {
    attributes->SetString("toolTip", tip);
    button->SetAttributes(attributes);
  }
  // Nothing is put between the two parts, so the resource path has to end in a separator.
  CKWStringW texture = GetMiscResPath();
  texture.str() += u"Trovary\\DelBtn.png";
  button->SetBackground(texture.c_str());
  return button;
}
