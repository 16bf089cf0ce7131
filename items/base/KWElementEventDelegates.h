// The delegates through which the element event maps listen to framework elements.
#pragma once

#include "client/pw/IPWElement.h"
#include "core/async/KWDelegate.h"

using KWElementEventSinkSlots = KWDelegateSlots<&IPWElementEventSink::OnElementEvent>;
// Forwards element events to a member function of Owner. CKWElementEventMapBase connects its
// OnSinkEvent here, which takes the same three arguments as OnElementEvent.
template <class Owner>
class CKWElementEventSinkDelegate final
    : public CKWDelegate<IPWElementEventSink, KWElementEventSinkSlots, Owner> {
 public:
  using CKWDelegate<IPWElementEventSink, KWElementEventSinkSlots, Owner>::CKWDelegate;
  HRESULT OnElementEvent(DWORD id, IPWElement* sender, PWEventArgs* args) override {
    // Index 0 is the position of OnElementEvent in KWElementEventSinkSlots, so the two must be
    // changed together.
    return this->template Call<0>(id, sender, args);
  }
};

using KWMessageSinkSlots = KWDelegateSlots<&IPWMessageSink::OnMessage>;
// Forwards element messages to Owner; CKWElementEventMapExBase connects Dispatch, which finds the
// message id in the args object, not among the parameters.
template <class Owner>
class CKWMessageSinkDelegate final : public CKWDelegate<IPWMessageSink, KWMessageSinkSlots, Owner> {
 public:
  using CKWDelegate<IPWMessageSink, KWMessageSinkSlots, Owner>::CKWDelegate;
  HRESULT OnMessage(DWORD elementId, PWEventArgs* message, DWORD p1, DWORD p2, DWORD p3) override {
    return this->template Call<0>(elementId, message, p1, p2, p3);
  }
};

using KWDestroyListenerSlots = KWDelegateSlots<&IPWDestroyListener::OnElementGone>;
// Both event maps use this to drop their element references when an element reports its end.
template <class Owner>
class CKWDestroyDelegate final : public CKWDelegate<IPWDestroyListener, KWDestroyListenerSlots, Owner> {
 public:
  using CKWDelegate<IPWDestroyListener, KWDestroyListenerSlots, Owner>::CKWDelegate;
  HRESULT OnElementGone(IPWElement* element) override { return this->template Call<0>(element); }
};
