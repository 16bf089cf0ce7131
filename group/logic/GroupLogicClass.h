// What every group logic class is made of: the personal classes' scaffolding on the group family
// (the group network base, the group logic interface forwarded to the default group logic, the
// group provider). The provider hands out its logic with a reference, which the group manager's
// map adopts.
//
//   class CGroupLogic4Foo : public CGroupLogicClass<CGroupLogic4Foo, 7> { ... };
#pragma once

#include "group/logic/GroupLogicForwarding.h"
#include "group/net/GroupCollectionNet.h"
#include "logic/LogicClass.h"
#include "public/IKWGroupCollectionLogic.h"

struct KWGroupLogicFamily {
  using NetBase = CGroupCollectionNet;
  using Logic = IKWGroupCollectionLogic;
  using Provider = IGroupLogicProvider;
  template <class I>
  using Forwarding = CKWGroupLogicForwarding<I>;
  static constexpr bool kProviderCounts = true;
};

template <class Derived, DWORD kType>
using CGroupLogicClass = CKWLogicClass<Derived, kType, IKWGroupCollectionLogic, KWGroupLogicFamily>;
