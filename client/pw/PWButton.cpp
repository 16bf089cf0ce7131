#include "client/pw/PWButton.h"

#include "client/pw/PWExtensionBar.h"
#include "client/pw/PWSelectGroup.h"

void CPWButton::DefaultAction(PWEventArgs* args) {
  if (args->id != kPWEventClick) return;
  if (auto* group = dynamic_cast<CPWSelectGroup*>(parent_))
    group->SelectIndex(static_cast<DWORD>(parent_->IndexOf(this)));
  else if (auto* bar = dynamic_cast<CPWExtensionBar*>(parent_))
    bar->OnButtonClicked(this);
}
