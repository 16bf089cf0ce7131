/*
 * Creates the wrapped rich edit and makes the wrapper its outer element; if creation fails, the
 * forwarded rich-edit calls return E_FAIL.
 */
#include "items/richtext_view/KWCollectionRichEdit.h"

CKWCollectionRichEdit::CKWCollectionRichEdit() {
  if (!CreateRichEditObject(&rich_) || !rich_) return;
  rich_->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&inner_));
  if (inner_) inner_->SetOuter(static_cast<IPWElement*>(static_cast<IKWCollectionRichEdit*>(this)));
}

BOOL CreateCollectionRichEdit(IKWCollectionRichEdit** out) { return CreateInnerObject(out); }
