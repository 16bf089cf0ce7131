// The parts the link and location views share: a laid-out panel under the view with a line of
// the skin on it, and the web card placed below that line.
#pragma once

#include "items/base/KWControlHelpers.h"
#include "items/link_view/IKWLinkViews.h"

// The panel under the view and the static of the skin part on it, named as the part and placed
// with the margins of such a line. E_FAIL when either cannot be made.
HRESULT BuildViewLinePanel(IPWFrame* view, const char16_t* part, CKWComPtr<IPWFrame>& panel,
                           CKWComPtr<IPWStatic>& line);
// A web card created on the panel below the line. E_FAIL without card.
HRESULT CreateWebCardOn(IPWFrame* panel, CKWComPtr<IKWWebCard>& card);
