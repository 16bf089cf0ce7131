// Delegates of the events the editor logics listen to: the drafts commit answers and the editor
// events, and their registration with the platform core under the events' ids.
#pragma once

#include "core/async/KWDelegate.h"
#include "core/base/KWCoreServices.h"
#include "public/IKWDraftsCommitService.h"
#include "public/IKWRichEditor.h"

using KWDraftsCommitEventSlots = KWDelegateSlots<&IKWDraftsCommitEvents::OnCommitDraftsComplete>;

template <class Owner>
class CKWDraftsCommitDelegate final : public CKWDelegate<IKWDraftsCommitEvents, KWDraftsCommitEventSlots, Owner> {
  using Base = CKWDelegate<IKWDraftsCommitEvents, KWDraftsCommitEventSlots, Owner>;

 public:
  using Base::Base;
  HRESULT OnCommitDraftsComplete(DWORD dwLocalID, IKWData* data) override {
    return this->template Call<0>(dwLocalID, data);
  }
};

using KWRichEditorEventSlots = KWDelegateSlots<&IKWRichEditorEvents::OnStartEditContent,
                                               &IKWRichEditorEvents::OnExceedLimitLenText,
                                               &IKWRichEditorEvents::OnHasEditContentChange>;

template <class Owner>
class CKWRichEditorEventsDelegate final : public CKWDelegate<IKWRichEditorEvents, KWRichEditorEventSlots, Owner> {
  using Base = CKWDelegate<IKWRichEditorEvents, KWRichEditorEventSlots, Owner>;

 public:
  using Base::Base;
  HRESULT OnStartEditContent(IBaseRichEditor* editor, BOOL firstEdit) override {
    return this->template Call<0>(editor, firstEdit);
  }
  HRESULT OnExceedLimitLenText(IBaseRichEditor* editor, int exceedLen) override {
    return this->template Call<1>(editor, exceedLen);
  }
  HRESULT OnHasEditContentChange(IBaseRichEditor* editor, BOOL hasContent) override {
    return this->template Call<2>(editor, hasContent);
  }
};

// A listener's delegate registered with the platform core as an extension of the events I.
template <class I, class D>
void RegisterListener(const CKWComPtr<D>& delegate) {
  if (delegate) CoreRegisterExtension(KW_IID(I), static_cast<I*>(delegate.get()));
}

// Taken off the platform core again, its handlers disconnected and its owner let go.
template <class I, class D>
void UnregisterListener(CKWComPtr<D>& delegate) {
  if (!delegate) return;
  CoreUnregisterExtension(KW_IID(I), static_cast<I*>(delegate.get()));
  delegate->DisconnectAll();
  ReleaseDelegate(delegate);
}
