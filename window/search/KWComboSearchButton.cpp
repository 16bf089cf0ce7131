#include "window/search/KWComboSearchButton.h"

HRESULT CKWComboSearchButton::SetDraw(DWORD mode, DWORD state, IPWDrawObject* draw) {
  if (mode > kComboButtonErase || state >= kComboStateCount) return E_INVALIDARG;
  draws_[mode][state] = draw;
  return S_OK;
}

PWSize CKWComboSearchButton::NaturalSize() const {
  PWSize size{};
  for (const CKWComPtr<IPWDrawObject>& draw : draws_[mode_])
    if (draw) {
      draw->GetNaturalSize(&size);
      break;
    }
  return size;
}

void CKWComboSearchButton::Draw(IPWCanvas* canvas, PWRect rc, DWORD state) const {
  if (state >= kComboStateCount) state = kComboStateNormal;
  if (const CKWComPtr<IPWDrawObject>& draw = draws_[mode_][state]) draw->Draw(canvas, rc);
}
