// The inner object of the row, view and editor logics: an IKWItemQueryUiLogic made by the
// platform core.
#pragma once

#include "public/IKWUiLogic.h"

// TRUE with one reference in out; FALSE and null otherwise.
BOOL CreateLogicBaseObject(IKWItemQueryUiLogic** out);
